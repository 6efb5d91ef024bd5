// Loads the core script the way a page sees it: the web files joined in the
// order of web/bundles.json (the list the build reads) and run in one fresh
// context. Returns { LIB, Core }; `files(name)` gives a bundle's files.
"use strict";
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const WEB = path.join(__dirname, "..", "..", "web");
const BUNDLES = JSON.parse(fs.readFileSync(path.join(WEB, "bundles.json"), "utf8"));

// The text of one bundle as the build joins it (a line feed between files).
function files(name) {
  const b = BUNDLES.find((x) => x.bundle === name);
  if (!b) throw new Error("no bundle " + name + " in web/bundles.json");
  return b.files;
}
function bundleText(name) {
  return files(name).map((f) => fs.readFileSync(path.join(WEB, f), "utf8")).join("\n");
}

function load() {
  const ctx = vm.createContext({ console, Date, Math });
  vm.runInContext(bundleText("core.js") + "\n;({ LIB: LIB, Core: Core })", ctx, { filename: "core-bundle.js" });
  return vm.runInContext("({ LIB: LIB, Core: Core })", ctx);
}

module.exports = load();
module.exports.load = load;
module.exports.bundleText = bundleText;
module.exports.files = files;
