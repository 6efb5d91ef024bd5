// Shared Playwright helpers: start the real program with a temporary HOME on
// a free port, wait until it serves, open its main window in chromium, and
// always stop what was started.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const net = require("net");
const http = require("http");
const { spawn } = require("child_process");

const ROOT = process.env.PRAVIK_SOURCE_DIR || path.resolve(__dirname, "..", "..", "..");
const ARTIFACTS = process.env.PRAVIK_ARTIFACTS || path.join(ROOT, "test-artifacts");
const { chromium } = require(path.join(ROOT, "node_modules", "playwright-core"));

function findBin() {
  if (process.env.PRAVIK_BIN) return process.env.PRAVIK_BIN;
  const dirs = [];
  if (process.env.PRAVIK_BUILD_DIR) dirs.push(process.env.PRAVIK_BUILD_DIR);
  const b = path.join(ROOT, "build");
  if (fs.existsSync(b)) for (const d of fs.readdirSync(b)) dirs.push(path.join(b, d));
  for (const d of dirs) {
    const p = path.join(d, "src", "pravik");
    if (fs.existsSync(p)) return p;
  }
  throw new Error("pravik binary not found: set PRAVIK_BIN");
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.unref();
    s.on("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

function get(port, p) {
  return new Promise((resolve, reject) => {
    const req = http.get({ host: "127.0.0.1", port, path: p, timeout: 2000 }, (res) => {
      let body = "";
      res.setEncoding("utf8");
      res.on("data", (c) => (body += c));
      res.on("end", () => resolve({ status: res.statusCode, body }));
    });
    req.on("timeout", () => req.destroy(new Error("timeout")));
    req.on("error", reject);
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the program. `home` may be given to reuse a folder (a restart).
async function startApp(opts = {}) {
  const home = opts.home || fs.mkdtempSync(path.join(os.tmpdir(), "pravik-e2e-"));
  const cfgHome = path.join(home, ".config");
  fs.mkdirSync(cfgHome, { recursive: true });
  fs.mkdirSync(path.join(home, ".cache"), { recursive: true });
  // The program would open its own window; this stand-in notes the call and exits.
  const browser = path.join(home, "fake-browser.sh");
  fs.writeFileSync(browser, '#!/bin/sh\necho "$@" >> "$0.log"\nexit 0\n', { mode: 0o755 });
  const port = await freePort();
  const env = Object.assign({}, process.env, {
    HOME: home,
    XDG_CONFIG_HOME: cfgHome,
    XDG_CACHE_HOME: path.join(home, ".cache"),
    PRAVIK_PORT: String(port),
    PRAVIK_BROWSER: browser,
  });
  const child = spawn(findBin(), [], { env, stdio: ["ignore", "pipe", "pipe"] });
  let log = "";
  child.stdout.on("data", (c) => (log += c));
  child.stderr.on("data", (c) => (log += c));
  let exited = false;
  child.on("exit", () => (exited = true));
  const url = `http://127.0.0.1:${port}/`;
  const until = Date.now() + 20000;
  for (;;) {
    if (exited) throw new Error("pravik exited before serving:\n" + log);
    try {
      const r = await get(port, "/");
      if (r.status === 200) break;
    } catch (e) { /* not yet */ }
    if (Date.now() > until) { child.kill("SIGKILL"); throw new Error("pravik did not serve in time:\n" + log); }
    await sleep(100);
  }
  const cfgDir = path.join(cfgHome, "TorvanePravik");
  return {
    url, port, home, cfgDir,
    dataPath: path.join(cfgDir, "data.json"),
    readData() {
      try { return JSON.parse(fs.readFileSync(path.join(cfgDir, "data.json"), "utf8")); } catch (e) { return null; }
    },
    writeData(v) {
      fs.mkdirSync(cfgDir, { recursive: true });
      fs.writeFileSync(path.join(cfgDir, "data.json"), JSON.stringify(v));
    },
    accept() {
      fs.mkdirSync(cfgDir, { recursive: true });
      fs.writeFileSync(path.join(cfgDir, "prefs.json"), JSON.stringify({ accepted: true }));
    },
    async stop() {
      if (exited) return;
      child.kill("SIGTERM");
      for (let i = 0; i < 30 && !exited; i++) await sleep(50);
      if (!exited) child.kill("SIGKILL");
    },
    get log() { return log; },
  };
}

function launch() {
  return chromium.launch({
    executablePath: process.env.PRAVIK_CHROMIUM || "/usr/bin/chromium",
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--lang=he"],
  });
}

// Opens the main window. With accept, the terms are ticked away first, and
// the page is ready once the list has been drawn from the stored data. The
// system asks for a dark look unless told otherwise (the window follows it
// while its settings choose no theme).
async function openMain(browser, app, opts = {}) {
  const ctx = await browser.newContext({ viewport: opts.viewport || { width: 1400, height: 900 }, locale: "he-IL",
    reducedMotion: "reduce", colorScheme: opts.colorScheme || "dark" });
  const page = await ctx.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.errors = errors;
  if (opts.beforeGoto) await opts.beforeGoto(page);
  await page.goto(app.url);
  if (opts.accept !== false) {
    await page.waitForFunction(() => typeof Editor !== "undefined" && Editor.arrived());
    if (await page.locator("#about").isVisible()) {
      await page.check("#agree");
      await page.click("#startBtn");
      await page.locator("#about").waitFor({ state: "hidden" });
    }
  }
  return page;
}

// Runs axe-core in the page; returns the serious and critical violations.
async function axe(page, label) {
  const has = await page.evaluate(() => typeof window.axe !== "undefined");
  if (!has) await page.addScriptTag({ path: path.join(ROOT, "node_modules", "axe-core", "axe.min.js") });
  const res = await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ["violations"] });
    return r.violations.filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => ({ id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.slice(0, 5).map((n) => n.target.join(" ")) }));
  });
  return res.map((v) => Object.assign({ where: label }, v));
}

async function shot(page, name, opts = {}) {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  const file = path.join(ARTIFACTS, name + ".png");
  await page.screenshot(Object.assign({ path: file }, opts));
  return file;
}

// Waits until data.json satisfies a predicate (saves are asynchronous).
async function waitData(app, pred, ms = 4000) {
  const until = Date.now() + ms;
  let d = null;
  for (;;) {
    d = app.readData();
    let ok = false;
    try { ok = !!d && pred(d); } catch (e) { ok = false; } // not there yet
    if (ok) return d;
    if (Date.now() > until) throw new Error("data.json never matched; last: " + JSON.stringify(d).slice(0, 600));
    await sleep(50);
  }
}

// Scrolls each area block that is not drawn yet into view until all are
// (the editor draws a block's body as it comes near the view).
async function drawAreas(page) {
  for (let i = 0; i < 100; i++) {
    const more = await page.evaluate(() => {
      const b = document.querySelector("#areas [data-pending]:not([hidden])");
      if (b) b.scrollIntoView();
      return !!b;
    });
    if (!more) return;
    await sleep(40);
  }
  throw new Error("area blocks were never drawn");
}

// A program for the tests of the files a teacher takes away: its Documents
// folder made, windows only noted but a PDF request passed to the real
// headless chromium, a temporary folder and a browser. Gives { app, browser,
// docs, tmp }; endOutput stops what it started.
const CHROMIUM = process.env.PRAVIK_CHROMIUM || "/usr/bin/chromium";
async function startOutput(prefix) {
  const app = await startApp();
  app.accept();
  const docs = path.join(app.home, "Documents", "Pravik");
  fs.mkdirSync(path.join(app.home, "Documents"), { recursive: true });
  const fake = path.join(app.home, "fake-browser.sh");
  fs.writeFileSync(fake, `#!/bin/sh\necho "$@" >> "$0.log"\ncase "$*" in *--print-to-pdf=*) exec '${CHROMIUM}' "$@";; esac\nexit 0\n`,
    { mode: 0o755 });
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  return { app, browser: await launch(), docs, tmp };
}
async function endOutput(o) {
  if (o.browser) await o.browser.close();
  if (o.app) await o.app.stop();
  if (o.tmp) fs.rmSync(o.tmp, { recursive: true, force: true });
}

// The words of a text without the direction marks and punctuation readers
// add or move, and the text of a PDF.
const words = (s) => new Set(s.replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, " ").split(/[\s\p{P}\p{S}]+/u).filter(Boolean));
const pdfText = (f) => require("child_process").execFileSync("pdftotext", ["-enc", "UTF-8", f, "-"], { encoding: "utf8" });

module.exports = { ROOT, ARTIFACTS, startApp, launch, openMain, axe, shot, waitData, sleep, freePort, drawAreas,
  startOutput, endOutput, words, pdfText };
