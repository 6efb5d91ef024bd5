// A stand-in for the maker's site: serves the version file and the
// announcement file on 127.0.0.1, counts the requests for each and keeps
// their headers and times. A file is any JSON value (served with 200), or
// reply({ status, body, delay, drip }) for the unhappy paths.
"use strict";
const http = require("http");

const VERSION = "/apps/pravik/version.json";
const ADS = "/apps/pravik/ads.json";

class Reply {
  constructor(opts) { Object.assign(this, opts); }
}
const reply = (opts) => new Reply(opts);

class Site {
  constructor(files = {}) {
    this.files = { [VERSION]: files.version, [ADS]: files.ads };
    this.count = {};
    this.requests = [];
    this.sockets = new Set();
  }

  set(files) {
    if ("version" in files) this.files[VERSION] = files.version;
    if ("ads" in files) this.files[ADS] = files.ads;
  }

  get versions() { return this.count[VERSION] || 0; }
  get adsCount() { return this.count[ADS] || 0; }

  start() {
    this.server = http.createServer((req, res) => this.serve(req, res));
    this.server.on("connection", (s) => { this.sockets.add(s); s.on("close", () => this.sockets.delete(s)); });
    return new Promise((resolve) => this.server.listen(0, "127.0.0.1", () => {
      this.port = this.server.address().port;
      resolve(this);
    }));
  }

  get url() { return `http://127.0.0.1:${this.port}/`; }

  serve(req, res) {
    this.count[req.url] = (this.count[req.url] || 0) + 1;
    this.requests.push({ method: req.method, url: req.url, headers: req.headers, at: Date.now() });
    let f = this.files[req.url];
    if (f === undefined) f = reply({ status: 404, body: "not found" });
    else if (!(f instanceof Reply)) f = reply({ body: JSON.stringify(f) });
    const body = typeof f.body === "string" || Buffer.isBuffer(f.body) ? f.body : JSON.stringify(f.body);
    const send = () => {
      if (res.destroyed) return;
      res.writeHead(f.status || 200, { "Content-Type": "application/json" });
      if (!f.drip) { res.end(body); return; }
      // One byte every `drip` ms, never finished: only a limit on the whole exchange ends it.
      const t = setInterval(() => { if (res.destroyed) clearInterval(t); else res.write(" "); }, f.drip);
      res.on("close", () => clearInterval(t));
    };
    if (f.delay) setTimeout(send, f.delay);
    else send();
  }

  stop() {
    for (const s of this.sockets) s.destroy();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}

// Local day stamps, as the program compares them.
function day(offset = 0) {
  const d = new Date();
  d.setDate(d.getDate() + offset);
  const p = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

module.exports = { Site, reply, day, VERSION, ADS };
