// A web page of another site against the real program, under the usual
// desktop limit of 1024 open files: it fetches the program's /alive and an
// /api/ route hundreds of times under many host names that all resolve to
// 127.0.0.1, so chromium would keep up to 256 sockets open on it. Every such
// request is refused (403) and its connection closed; the program keeps
// running and answers its own window at once.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const h = require("./helpers/app.js");
const { chromium } = require(path.join(h.ROOT, "node_modules", "playwright-core"));

const NAMES = 60; // host names: six sockets each, past chromium's 256 in all
const FETCHES = 600;

let app, browser, site, wrapDir, realBin;

// The program is started through prlimit, which execs it: soft and hard 1024,
// since the program raises its soft limit to the hard one.
function limitedBinary() {
  let real = process.env.PRAVIK_BIN;
  if (!real) {
    const dirs = [process.env.PRAVIK_BUILD_DIR, path.join(h.ROOT, "build", "ci")].filter(Boolean);
    real = dirs.map((d) => path.join(d, "src", "pravik")).find((p) => fs.existsSync(p));
    if (!real) throw new Error("pravik binary not found: set PRAVIK_BIN");
  }
  wrapDir = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-limit-"));
  const wrap = path.join(wrapDir, "pravik-1024");
  fs.writeFileSync(wrap, `#!/bin/sh\nexec prlimit --nofile=1024:1024 -- '${real}' "$@"\n`, { mode: 0o755 });
  return [real, wrap];
}

// The limits of the program serving on the port (found by its environment).
function limitsOf(port) {
  for (const p of fs.readdirSync("/proc").filter((x) => /^\d+$/.test(x))) {
    try {
      if (fs.readlinkSync(`/proc/${p}/exe`) !== fs.realpathSync(realBin)) continue;
      if (!fs.readFileSync(`/proc/${p}/environ`, "utf8").split("\0").includes(`PRAVIK_PORT=${port}`)) continue;
      return fs.readFileSync(`/proc/${p}/limits`, "utf8");
    } catch (e) { /* gone, or not ours to read */ }
  }
  return "";
}

// The other site: one page whose script sends the fetches and notes how many
// were answered (a refusal is an answer; a dropped connection is not).
function startSite(port) {
  const page = `<!doctype html><meta charset="utf-8"><title>elsewhere</title><script>
window.result = null;
(async () => {
  const jobs = [];
  for (let i = 0; i < ${FETCHES}; i++) {
    const url = "http://h" + (i % ${NAMES}) + ".elsewhere.test:${port}" + (i % 2 ? "/alive" : "/api/state");
    jobs.push(fetch(url, { mode: "no-cors", cache: "no-store" }).then(() => 1, () => 0));
  }
  const r = await Promise.all(jobs);
  window.result = { sent: r.length, answered: r.reduce((a, b) => a + b, 0) };
})();
</script>`;
  const server = http.createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end(page);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// A request of the program's own window: the right Host, timed.
function alive(port) {
  return new Promise((resolve) => {
    const t0 = Date.now();
    const req = http.get({ host: "127.0.0.1", port, path: "/alive", agent: false, timeout: 5000 }, (res) => {
      res.resume();
      res.on("end", () => resolve({ status: res.statusCode, ms: Date.now() - t0 }));
    });
    req.on("timeout", () => req.destroy(new Error("timeout")));
    req.on("error", (e) => resolve({ status: 0, ms: Date.now() - t0, error: e.message }));
  });
}

before(async () => {
  const [real, wrap] = limitedBinary();
  realBin = real;
  process.env.PRAVIK_BIN = wrap;
  app = await h.startApp();
  site = await startSite(app.port);
  browser = await chromium.launch({
    executablePath: process.env.PRAVIK_CHROMIUM || "/usr/bin/chromium",
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--host-resolver-rules=MAP *.test 127.0.0.1"],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (site) site.close();
  if (app) await app.stop();
  process.env.PRAVIK_BIN = realBin;
  if (wrapDir) fs.rmSync(wrapDir, { recursive: true, force: true });
});

test("hundreds of cross-site fetches under 60 host names: refused, and the program keeps answering", { timeout: 120000 }, async () => {
  const page = await (await browser.newContext()).newPage();
  for (let round = 1; round <= 2; round++) {
    await page.goto(`http://attacker.test:${site.address().port}/`);
    await page.waitForFunction(() => window.result !== null, null, { timeout: 60000 });
    const result = await page.evaluate(() => window.result);
    // The browser now holds whatever sockets the program left open.
    const own = await alive(app.port);
    assert.equal(own.status, 204, `round ${round}: the program answers its window (${own.error || ""})\n${app.log}`);
    assert.ok(own.ms < 1000, `round ${round}: /alive took ${own.ms} ms`);
    assert.deepEqual(result, { sent: FETCHES, answered: FETCHES }, `round ${round}: every fetch was answered`);
  }
  assert.match(limitsOf(app.port), /Max open files\s+1024\s+1024/, "the program ran under 1024 open files");
});
