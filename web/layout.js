// The printed layouts (first version follows).
(function (Core) {
  Core.kitParts = Core.kitParts || function () { return { title: "", css: "", body: "" }; };
})(typeof Core !== "undefined" ? Core : require("./core.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
