// Starts the real pravik binary as a black box: a temporary HOME, a free
// standard port, a fake browser and a fake xdg-open that record their
// arguments. Every test stops what it started.
//
// With PRAVIK_WINE set (the Windows build's tests), the program is pravik.exe
// under Wine: each HOME gets a prefix of its own copied from
// PRAVIK_WINE_TEMPLATE, whose AppData and Documents folders are HOME's, so the
// files lie where the tests look for them; the fake browser is a Windows
// program (PRAVIK_FAKE_BROWSER) that records its arguments as the C runtime
// splits them; the default handlers go through rundll32 and Wine's
// winebrowser to the fake xdg-open on PATH.
"use strict";
const { execFileSync, spawn } = require("child_process");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");
const http = require("http");

const ROOT = process.env.PRAVIK_SOURCE_DIR || path.resolve(__dirname, "../../..");
const BIN = process.env.PRAVIK_BIN || path.join(ROOT, "build/ci/src/pravik");
const WINE = process.env.PRAVIK_WINE || "";
const WINESERVER = path.join(path.dirname(WINE || "/usr/lib/wine/wine64"), "wineserver");
// The reason a test cannot run under Wine, or false on Linux.
const linuxOnly = (why) => (WINE ? why : false);
// A Linux path as Wine's Windows programs name it (Z: is the root).
const winPath = (p) => (p.startsWith("/") ? "Z:" + p.replace(/\//g, "\\") : p);

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, "127.0.0.1", () => {
      const p = s.address().port;
      s.close(() => resolve(p));
    });
    s.on("error", reject);
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A script that appends its arguments, one per line, then a blank line.
function recorder(dir, name, extra = "") {
  const log = path.join(dir, name + ".log");
  const file = path.join(dir, name);
  // The whole record goes out in one write, so a reader never sees half of one.
  fs.writeFileSync(file, `#!/bin/sh\nprintf '%s\\n' "$@" '' >> '${log}'\n${extra}\n`);
  fs.chmodSync(file, 0o755);
  return { file, log };
}

function readRecord(log) {
  if (!fs.existsSync(log)) return [];
  let text = fs.readFileSync(log, "utf8");
  const end = text.lastIndexOf("\n\n");
  text = end < 0 ? "" : text.slice(0, end + 2);  // complete records only
  return text.split("\n\n").filter((s) => s.length).map((s) => s.split("\n").filter((x) => x.length));
}

async function waitFor(fn, ms = 5000, step = 20) {
  const until = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > until) throw new Error("timed out waiting");
    await sleep(step);
  }
}

// One HTTP request; `host` overrides the Host header (null: none is sent).
function request(port, { method = "GET", path: p = "/", headers = {}, body, host } = {}) {
  return new Promise((resolve, reject) => {
    const h = { ...headers };
    const opts = { host: "127.0.0.1", port, method, path: p, headers: h, agent: false };
    if (host === null) opts.setHost = false;
    else if (host !== undefined) h.Host = host;
    const req = http.request(opts, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => {
        const buf = Buffer.concat(chunks);
        resolve({ status: res.statusCode, headers: res.headers, body: buf.toString("utf8"), raw: buf });
      });
    });
    req.on("error", reject);
    if (body !== undefined) req.end(body);
    else req.end();
  });
}

// Raw bytes on one connection; resolves with everything the server sent
// until it closed (or `ms` passed).
function raw(port, bytes, ms = 3000) {
  return new Promise((resolve) => {
    const s = net.connect(port, "127.0.0.1");
    const chunks = [];
    const done = () => { s.destroy(); resolve(Buffer.concat(chunks).toString("utf8")); };
    const t = setTimeout(done, ms);
    s.on("data", (c) => chunks.push(c));
    s.on("close", () => { clearTimeout(t); done(); });
    s.on("error", () => {});
    s.write(bytes);
  });
}

class App {
  constructor(opts = {}) {
    this.opts = opts;
  }

  async start() {
    this.home = this.opts.home || fs.mkdtempSync(path.join(os.tmpdir(), "pravik-test-"));
    this.bin = path.join(this.home, "fakebin");
    fs.mkdirSync(this.bin, { recursive: true });
    if (WINE) {
      fs.copyFileSync(process.env.PRAVIK_FAKE_BROWSER, path.join(this.bin, "browser.exe"));
      this.browser = { file: path.join(this.bin, "browser.exe"), log: path.join(this.bin, "browser.log") };
    } else {
      this.browser = recorder(this.bin, "browser", this.opts.browserScript || "");
    }
    this.xdg = recorder(this.bin, "xdg-open");
    for (const f of [this.browser.log, this.xdg.log]) fs.rmSync(f, { force: true });
    this.port = this.opts.port || (await freePort());
    const env = {
      PATH: `${this.bin}:${process.env.PATH}`,
      HOME: this.home,
      XDG_CONFIG_HOME: path.join(this.home, ".config"),
      XDG_CACHE_HOME: path.join(this.home, ".cache"),
      PRAVIK_PORT: String(this.port),
      PRAVIK_BROWSER: this.opts.browser || this.browser.file,
      ...(this.opts.env || {}),
    };
    if (process.env.ASAN_OPTIONS) env.ASAN_OPTIONS = process.env.ASAN_OPTIONS;
    if (WINE) {
      this.prefix = path.join(this.home, ".wine");
      if (!fs.existsSync(this.prefix))
        execFileSync(path.join(ROOT, "scripts/wine-prefix.sh"), ["copy", process.env.PRAVIK_WINE_TEMPLATE, this.prefix, this.home]);
      env.WINEPREFIX = this.prefix;
      env.WINEDEBUG = "-all";
      // Wine names Linux files in the locale's encoding: UTF-8, as on any desktop.
      env.LANG = "C.UTF-8";
      env.PRAVIK_BROWSER = winPath(env.PRAVIK_BROWSER);
      this.proc = spawn(WINE, [this.opts.bin || BIN], { env, stdio: ["ignore", "ignore", "pipe"] });
    } else {
      this.proc = spawn(this.opts.bin || BIN, [], { env, stdio: ["ignore", "ignore", "pipe"] });
    }
    this.stderr = "";
    this.proc.stderr.on("data", (d) => (this.stderr += d));
    this.exited = new Promise((resolve) => this.proc.on("exit", (code, sig) => resolve({ code, sig })));
    this.exitInfo = null;
    this.exited.then((x) => (this.exitInfo = x));
    if (this.opts.wait === false) return this;
    await this.ready();
    return this;
  }

  // Waits until the page answers at the address the program chose; that is
  // the standard port unless the fake browser says otherwise. Under Wine the
  // program and the browser it starts each take seconds to come up.
  async ready(ms = WINE ? 30000 : 10000) {
    const until = Date.now() + ms;
    for (;;) {
      if (this.exitInfo) throw new Error("pravik exited early: " + JSON.stringify(this.exitInfo) + " " + this.stderr);
      const rec = readRecord(this.browser.log);
      if (rec.length) {
        const app = rec[0].find((a) => a.startsWith("--app="));
        if (app) this.port = Number(new URL(app.slice(6)).port);
      }
      try {
        const r = await request(this.port, { host: `127.0.0.1:${this.port}` });
        const m = /var TOKEN = "([0-9a-f]+)"/.exec(r.body);
        if (r.status === 200 && m && rec.length) {
          this.token = m[1];
          return;
        }
      } catch (e) { /* not yet */ }
      if (Date.now() > until) throw new Error("pravik did not become ready");
      await sleep(25);
    }
  }

  get address() { return `127.0.0.1:${this.port}`; }

  // A path under HOME as the program names it: under Wine, the user folders
  // of the prefix (AppData\Roaming, AppData\Local, Documents) stand for
  // HOME's .config, .cache and Documents, and the rest is on drive Z:.
  native(p) {
    if (!WINE) return p;
    const user = fs.readdirSync(path.join(this.prefix, "drive_c", "users")).find((u) => u !== "Public");
    const map = [[".config", "AppData\\Roaming"], [".cache", "AppData\\Local"], ["Documents", "Documents"]];
    for (const [dir, win] of map) {
      const base = path.join(this.home, dir);
      if (p === base || p.startsWith(base + "/"))
        return `C:\\users\\${user}\\${win}` + p.slice(base.length).replace(/\//g, "\\");
    }
    return winPath(p);
  }
  // The Linux path a path from the program stands for (the reverse of native).
  fromNative(p) {
    if (!WINE || typeof p !== "string") return p;
    const user = fs.readdirSync(path.join(this.prefix, "drive_c", "users")).find((u) => u !== "Public");
    const map = [[".config", "AppData\\Roaming"], [".cache", "AppData\\Local"], ["Documents", "Documents"]];
    for (const [dir, win] of map) {
      const base = `C:\\users\\${user}\\${win}`;
      if (p.toLowerCase() === base.toLowerCase() || p.toLowerCase().startsWith(base.toLowerCase() + "\\"))
        return path.join(this.home, dir) + p.slice(base.length).replace(/\\/g, "/");
    }
    if (/^Z:\\/i.test(p)) return p.slice(2).replace(/\\/g, "/");
    return p;
  }

  // What the default handler was given to open, first arguments in order.
  // Under Wine the way there (rundll32, the shell, winebrowser) takes
  // seconds and hands on addresses percent-encoded and files as Linux
  // paths: wait until it has been quiet for a while, and read them back.
  async opened(log = this.xdg.log) {
    const firsts = () => readRecord(log).map((a) => a[0]);
    if (!WINE) return firsts();
    let last = -1;
    for (let quiet = 0; quiet < 3000; quiet += 100) {
      const n = firsts().length;
      if (n !== last) { last = n; quiet = 0; }
      await sleep(100);
    }
    // A file arrives as a file: address through the prefix's drive links.
    const real = (p) => { try { return fs.realpathSync(p); } catch (e) { return p; } };
    return firsts().map((a) => (a.startsWith("file://") ? real(decodeURI(a.slice(7))) : decodeURI(a)));
  }
  get config() { return path.join(this.home, ".config", "TorvanePravik"); }
  get docs() { return path.join(this.home, "Documents", "Pravik"); }

  req(opts) { return request(this.port, { host: this.address, ...opts }); }

  // A JSON route with the token; `body` is sent as given when it is a string.
  async api(route, body, extra = {}) {
    const b = body === undefined ? undefined : typeof body === "string" || Buffer.isBuffer(body) ? body : JSON.stringify(body);
    const r = await this.req({ method: "POST", path: route, body: b, headers: { "X-Token": this.token, "Content-Type": "application/json" }, ...extra });
    let json = null;
    try { json = JSON.parse(r.body); } catch (e) { /* not JSON */ }
    // The program's Windows paths, as the Linux paths they stand for.
    if (WINE && json && typeof json === "object")
      for (const k of ["path", "docs"]) if (typeof json[k] === "string") json[k] = this.fromNative(json[k]);
    return { ...r, json };
  }

  async stop() {
    if (this.proc && !this.exitInfo) {
      this.proc.kill("SIGKILL");
      await this.exited;
      // Wine's server lets go of the handles of a killed program a moment later.
      if (WINE) await sleep(1000);
    }
    // A helper the program started under Wine (winebrowser) may hold its
    // standard error open long after: stop listening.
    if (WINE && this.proc) this.proc.stderr.destroy();
    if (!this.opts.keepHome && !this.opts.home) {
      // The prefix's wineserver and the programs left in it go with the home.
      if (WINE) try { execFileSync(WINESERVER, ["-k"], { env: { ...process.env, WINEPREFIX: this.prefix }, stdio: "ignore" }); } catch (e) { /* none running */ }
      fs.rmSync(this.home, { recursive: true, force: true });
    }
  }
}

// `n` save bodies of exactly 40 MiB, each a JSON object told apart by its "i".
function bigBodies(n) {
  return Array.from({ length: n }, (_, i) => {
    const b = Buffer.alloc(41943040, 0x20);
    b.write(`{"v":1,"i":${i},"pad":"`, 0);
    b.write('"}', b.length - 2);
    return b;
  });
}

// A memory figure of a process in KiB ("VmRSS", "VmHWM", ...).
function procKiB(pid, key) {
  return Number(new RegExp(key + ":\\s+(\\d+) kB").exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
}

module.exports = { App, BIN, ROOT, WINE, linuxOnly, winPath, freePort, sleep, request, raw, recorder, readRecord, waitFor, bigBodies, procKiB };
