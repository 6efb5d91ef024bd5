// Server benchmarks against the real binary (run by hand, never by the tests):
//   node bench/server-bench.js [path/to/pravik]
// 1. The median time of a small GET over one keep-alive connection.
// 2. The time of a request while 8 idle keep-alive connections are open and
//    another client is slowly sending a large body.
// 3. A whole /api/data save of a 5 MB plan document next to writing the same
//    bytes durably (write, fsync, rename, fsync of the folder) as a ratio, and
//    next to that write plus the transfer of the body through one request.
"use strict";
const fs = require("fs");
const http = require("http");
const net = require("net");
const path = require("path");
const { App } = require("../tests/server/lib/harness");

if (process.argv[2]) process.env.PRAVIK_BIN = path.resolve(process.argv[2]);

const median = (xs) => { const s = xs.map(Number).sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (ns) => (Number(ns) / 1e6).toFixed(3) + " ms";

function timedGet(agent, app, p) {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const req = http.request({ host: "127.0.0.1", port: app.port, path: p, agent, headers: { Host: app.address } }, (res) => {
      res.resume();
      res.on("end", () => resolve(process.hrtime.bigint() - t0));
    });
    req.on("error", reject);
    req.end();
  });
}

function plan(i) {
  const obj = (j) => ({ id: "o" + j, lib: "o1", t: "לקרוא מילים בשטף ".repeat(4), m: "80% הצלחה", when: "דצמבר", meth: { a: "תרגול ".repeat(30), b: "חזרה ".repeat(30) } });
  const area = (k) => ({ id: "a" + k, d: "read", str: [0, 1], dif: [2, 3], raw: "הערות ".repeat(60), base: "", baseAuto: true, goalI: 0, goal: "", goalAuto: true, objs: Array.from({ length: 4 }, (_, j) => obj(j)) });
  return { id: "s" + i, name: "תלמיד " + i, g: "f", grade: "ד׳", school: "בית ספר", year: "תשפ״ז", from: "2026-09-01", to: "", date: "2026-09-01", writer: "מורה", notes: "רקע ".repeat(100), staff: [], areas: Array.from({ length: 4 }, (_, k) => area(k)), ts: 1 };
}

async function main() {
  const app = await new App().start();
  try {
    // 1. Small GETs over one keep-alive connection.
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    for (let i = 0; i < 200; i++) await timedGet(agent, app, "/alive");
    const times = [];
    for (let i = 0; i < 2000; i++) times.push(await timedGet(agent, app, "/alive"));
    console.log(`small GET over keep-alive, median of 2000: ${ms(median(times))}`);

    // 2. Eight idle keep-alive connections and one slow large upload.
    const idle = [];
    for (let i = 0; i < 8; i++) {
      const a = new http.Agent({ keepAlive: true, maxSockets: 1 });
      await timedGet(a, app, "/alive");
      idle.push(a);
    }
    const slow = net.connect(app.port, "127.0.0.1");
    slow.write(`POST /api/data HTTP/1.1\r\nHost: ${app.address}\r\nX-Token: ${app.token}\r\nContent-Length: 30000000\r\n\r\n[`);
    const drip = setInterval(() => slow.write(" ".repeat(1000)), 10);
    await new Promise((r) => setTimeout(r, 300));
    const fresh = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const busy = [];
    for (let i = 0; i < 200; i++) busy.push(await timedGet(fresh, app, "/alive"));
    clearInterval(drip);
    slow.destroy();
    idle.forEach((a) => a.destroy());
    console.log(`GET with 8 idle connections and a slow upload, median of 200: ${ms(median(busy))}`);

    // 3. A 5 MB save against the same durable write done directly.
    const doc = { v: 1, students: [], cur: "", set: {} };
    for (let i = 0, size = 0; size < 5e6; i++) {
      doc.students.push(plan(i));
      size += Buffer.byteLength(JSON.stringify(plan(i))) + 1;
    }
    const text = JSON.stringify(doc);
    const body = Buffer.from(text);
    const save = async () => {
      const t0 = process.hrtime.bigint();
      const r = await app.api("/api/data", body);
      if (!r.json || !r.json.ok) throw new Error("save failed: " + r.body);
      return process.hrtime.bigint() - t0;
    };
    const target = path.join(app.home, "plain", "data.json");
    fs.mkdirSync(path.dirname(target), { recursive: true });
    const plain = () => {
      const t0 = process.hrtime.bigint();
      const fd = fs.openSync(target + ".tmp", "w", 0o644);
      fs.writeSync(fd, body);
      fs.fsyncSync(fd);
      fs.closeSync(fd);
      fs.renameSync(target + ".tmp", target);
      const d = fs.openSync(path.dirname(target), "r");
      fs.fsyncSync(d);
      fs.closeSync(d);
      return process.hrtime.bigint() - t0;
    };
    // Moving the same body through one request to a local server that only
    // reads it: the part of a save that is the transfer itself.
    const sink = http.createServer((req, res) => { req.resume(); req.on("end", () => res.end('{"ok":true}\n')); });
    await new Promise((r) => sink.listen(0, "127.0.0.1", r));
    const transfer = () => new Promise((resolve, reject) => {
      const t0 = process.hrtime.bigint();
      const req = http.request({ host: "127.0.0.1", port: sink.address().port, method: "POST", path: "/", agent: false }, (res) => {
        res.resume();
        res.on("end", () => resolve(process.hrtime.bigint() - t0));
      });
      req.on("error", reject);
      req.end(body);
    });
    await save();
    plain();
    await transfer();
    const a = [], b = [], c = [];
    for (let i = 0; i < 15; i++) { a.push(await save()); b.push(plain()); c.push(await transfer()); }
    sink.close();
    const ratio = median(a) / median(b);
    const fair = median(a) / (median(b) + median(c));
    console.log(`save of ${(body.length / 1e6).toFixed(1)} MB: ${ms(median(a))}; plain durable write: ${ms(median(b))}; ratio ${ratio.toFixed(2)} (goal at most 1.3)`);
    console.log(`the transfer of the same body alone: ${ms(median(c))}; save against plain write + transfer: ratio ${fair.toFixed(2)}`);
  } finally {
    await app.stop();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
