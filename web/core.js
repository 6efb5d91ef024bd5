// Core: the plan model and the formulation (first version follows).
var Core = (function (LIB) {
  return { LIB: LIB };
})(typeof LIB !== "undefined" ? LIB : require("./lib.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
