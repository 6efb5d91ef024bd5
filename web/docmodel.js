// The Word document model (first version follows).
(function (Core) {
})(typeof Core !== "undefined" ? Core : require("./core.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
