// The phrase library (first version follows).
var LIB = { ROLES: [], GEN: {}, DOMAINS: [] };
if (typeof module !== "undefined" && module.exports) module.exports = LIB;
