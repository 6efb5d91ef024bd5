// Loads the core script the way a page sees it: the web files concatenated
// in build order and run in one fresh context. Returns { LIB, Core }.
"use strict";
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const WEB = path.join(__dirname, "..", "..", "web");
const ORDER = ["lib.js", "core.js", "layout.js", "docmodel.js"];

function load() {
  const text = ORDER.filter((f) => fs.existsSync(path.join(WEB, f)))
    .map((f) => fs.readFileSync(path.join(WEB, f), "utf8"))
    .join("\n");
  const ctx = vm.createContext({ console, Date, Math });
  vm.runInContext(text + "\n;({ LIB: LIB, Core: Core })", ctx, { filename: "core-bundle.js" });
  return vm.runInContext("({ LIB: LIB, Core: Core })", ctx);
}

module.exports = load();
module.exports.load = load;
