// The dependencies that must never exist: the core script never touches the
// page, the Word writer and the desktop layer know nothing of HTTP or the
// server, and only the connection code sees Beast and Asio.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const path = require("path");
const { files } = require("./load.js");

const ROOT = path.join(__dirname, "..", "..");
const read = (p) => fs.readFileSync(path.join(ROOT, p), "utf8");
const sources = (dir) => fs.readdirSync(path.join(ROOT, dir)).filter((f) => /\.(cpp|hpp)$/.test(f)).map((f) => dir + "/" + f);
// Comments left out, so a sentence about the page does not count.
const code = (text) => text.replace(/\/\*[\s\S]*?\*\//g, "").replace(/(^|[^:"\\])\/\/.*$/gm, "$1");

test("the core script never reaches for the page", () => {
  for (const f of files("core.js")) {
    const text = code(read("web/" + f));
    for (const word of ["document", "window", "fetch", "XMLHttpRequest", "localStorage", "Base", "Editor"]) {
      assert.ok(!new RegExp("\\b" + word + "\\b").test(text), f + " uses " + word);
    }
  }
});

test("the Word writer, the desktop layer and the helpers know nothing of the server or HTTP", () => {
  const cases = [
    ...sources("src/docx").map((f) => [f, /#include\s*[<"](server\/|app\/|boost\/(beast|asio))/]),
    ...sources("src/platform").map((f) => [f, /#include\s*[<"](server\/|boost\/(beast|asio))/]),
    ...sources("src/util").map((f) => [f, /#include\s*[<"](server\/|app\/|boost\/(beast|asio))/]),
  ];
  assert.ok(cases.length > 10);
  for (const [f, bad] of cases) assert.ok(!bad.test(read(f)), f + " includes what it must not");
});

test("only the connection code includes Beast and Asio", () => {
  const all = ["src/app", "src/server", "src/docx", "src/platform", "src/util"].flatMap(sources);
  const users = all.filter((f) => /#include\s*<boost\/(beast|asio)/.test(read(f)));
  assert.deepEqual(users, ["src/server/http_server.cpp"]);
});
