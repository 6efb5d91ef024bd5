// Server benchmarks against the real binary (run by hand, never by the tests):
//   node bench/server-bench.js [path/to/pravik [path/to/http_sink]]
// The yardstick is bench/http_sink.c, built as bench/http_sink beside src/ in
// the same build folder: the least an HTTP server can do.
// 1. Small GETs over one keep-alive connection, timed by a raw-socket client
//    whose own cost (with the kernel's loopback) is measured first against the
//    yardstick; then the same while 1000 idle keep-alive connections are open,
//    and while 8 idle ones are open and another client slowly uploads a body.
// 2. A whole /api/data save of a 5 MB plan document next to writing the same
//    bytes durably (write, fsync, rename, fsync of the folder), and next to
//    that write plus the same transfer to the yardstick.
// 3. /api/state of that document next to the yardstick reading the same file
//    from disk and sending it.
// 4. The peak memory of 8 parallel 40 MiB saves.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const net = require("net");
const path = require("path");

if (process.argv[2]) process.env.PRAVIK_BIN = path.resolve(process.argv[2]); // read when the harness loads
const { App, BIN, request, bigBodies, procKiB } = require("../tests/server/lib/harness");
const SINK = process.argv[3] ? path.resolve(process.argv[3]) : path.join(path.dirname(BIN), "..", "bench", "http_sink");

const median = (xs) => { const s = xs.map(Number).sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (ns) => (Number(ns) / 1e6).toFixed(3) + " ms";
const us = (ns) => (Number(ns) / 1e3).toFixed(1) + " µs";
const sleep = (t) => new Promise((r) => setTimeout(r, t));

// One keep-alive connection; get() sends the bytes and resolves with the time
// until the whole answer (header and Content-Length bytes) has come.
class RawClient {
  static open(port) {
    return new Promise((resolve, reject) => {
      const s = net.connect(port, "127.0.0.1", () => resolve(new RawClient(s)));
      s.on("error", reject);
    });
  }
  constructor(s) {
    this.s = s;
    s.setNoDelay(true);
    this.buf = null;
    this.done = null;
    s.on("data", (c) => {
      this.buf = this.buf ? Buffer.concat([this.buf, c]) : c;
      const end = this.buf.indexOf("\r\n\r\n");
      if (end < 0) return;
      const m = /\r\ncontent-length: *(\d+)/i.exec(this.buf.toString("latin1", 0, end));
      const total = end + 4 + (m ? Number(m[1]) : 0);
      if (this.buf.length < total) return;
      const t1 = process.hrtime.bigint();
      this.buf = this.buf.length > total ? this.buf.subarray(total) : null;
      const d = this.done;
      this.done = null;
      if (d) d(t1);
    });
  }
  get(bytes) {
    return new Promise((resolve) => {
      const t0 = process.hrtime.bigint();
      this.done = (t1) => resolve(t1 - t0);
      this.s.write(bytes);
    });
  }
  close() { this.s.destroy(); }
}

// n GETs by each of two clients taking turns request by request, so that
// both see the machine in the same state: the two medians, and the median of
// the differences of each pair.
async function getMedians([a, b], bytes, n) {
  for (const c of [a, b]) for (let i = 0; i < 200; i++) await c.get(bytes);
  const ta = [], tb = [], diff = [];
  for (let i = 0; i < n; i++) {
    ta.push(await a.get(bytes));
    tb.push(await b.get(bytes));
    diff.push(tb[i] - ta[i]);
  }
  return [median(ta), median(tb), median(diff)];
}

function startSink(file) {
  return new Promise((resolve, reject) => {
    const p = spawn(SINK, file ? [file] : [], { stdio: ["ignore", "pipe", "inherit"] });
    p.on("error", reject);
    p.stdout.once("data", (d) => resolve({ port: Number(String(d).trim()), stop: () => p.kill("SIGKILL") }));
  });
}

function plan(i) {
  const obj = (j) => ({ id: "o" + j, lib: "o1", t: "לקרוא מילים בשטף ".repeat(4), m: "80% הצלחה", when: "דצמבר", meth: { a: "תרגול ".repeat(30), b: "חזרה ".repeat(30) } });
  const area = (k) => ({ id: "a" + k, d: "read", str: [0, 1], dif: [2, 3], raw: "הערות ".repeat(60), base: "", baseAuto: true, goalI: 0, goal: "", goalAuto: true, objs: Array.from({ length: 4 }, (_, j) => obj(j)) });
  return { id: "s" + i, name: "תלמיד " + i, g: "f", grade: "ד׳", school: "בית ספר", year: "תשפ״ז", from: "2026-09-01", to: "", date: "2026-09-01", writer: "מורה", notes: "רקע ".repeat(100), staff: [], areas: Array.from({ length: 4 }, (_, k) => area(k)), ts: 1 };
}

const memory = (pid, key) => procKiB(pid, key) / 1024;

async function latency(app) {
  const alive = Buffer.from(`GET /alive HTTP/1.1\r\nHost: ${app.address}\r\n\r\n`);
  const sink = await startSink();
  const yard = await RawClient.open(sink.port);
  const client = await RawClient.open(app.port);
  const report = (what, [own, t, extra], n) =>
    console.log(`${what}, median of ${n}: ${us(t)}; the same client against the yardstick: ${us(own)}; the program's share (median of the pairs): ${us(extra)}`);
  report("small GET over keep-alive", await getMedians([yard, client], alive, 5000), 5000);

  // 1000 idle keep-alive connections, each after one request of its own.
  const idle = [];
  for (let i = 0; i < 1000; i++) {
    const c = await RawClient.open(app.port);
    await c.get(alive);
    idle.push(c);
  }
  report("small GET with 1000 idle connections open", await getMedians([yard, client], alive, 5000), 5000);
  idle.forEach((c) => c.close());

  // Eight idle keep-alive connections and one slow large upload.
  const eight = [];
  for (let i = 0; i < 8; i++) {
    const c = await RawClient.open(app.port);
    await c.get(alive);
    eight.push(c);
  }
  const slow = net.connect(app.port, "127.0.0.1");
  slow.on("error", () => {});
  slow.write(`POST /api/data HTTP/1.1\r\nHost: ${app.address}\r\nX-Token: ${app.token}\r\nContent-Length: 30000000\r\n\r\n[`);
  const drip = setInterval(() => slow.write(" ".repeat(1000)), 10);
  await sleep(300);
  report("small GET with 8 idle connections and a slow upload", await getMedians([yard, client], alive, 2000), 2000);
  clearInterval(drip);
  slow.destroy();
  eight.forEach((c) => c.close());
  client.close();
  yard.close();
  sink.stop();
}

async function saveAndState(app) {
  const doc = { v: 1, students: [], cur: "", set: {} };
  for (let i = 0, size = 0; size < 5e6; i++) {
    doc.students.push(plan(i));
    size += Buffer.byteLength(JSON.stringify(plan(i))) + 1;
  }
  const body = Buffer.from(JSON.stringify(doc));
  const timed = async (f) => { const t0 = process.hrtime.bigint(); await f(); return process.hrtime.bigint() - t0; };
  const save = () => timed(async () => {
    const r = await app.api("/api/data", body);
    if (!r.json || !r.json.rev) throw new Error("save failed: " + r.body);
  });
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
  await save();
  // The yardstick serves the saved data.json for /api/state's comparison.
  const dataFile = path.join(app.config, "data.json");
  const sink = await startSink(dataFile);
  // The same client and the same transfer, to a server that only reads the body.
  const transfer = () => timed(async () => {
    const r = await request(sink.port, { method: "POST", path: "/", body, headers: { "Content-Type": "application/json" } });
    if (r.status !== 200) throw new Error("transfer failed");
  });
  const state = () => timed(async () => {
    const r = await app.api("/api/state");
    if (!r.json || r.raw.length < body.length) throw new Error("state without the data");
  });
  const file = () => timed(async () => {
    const r = await request(sink.port, { path: "/file" });
    if (r.raw.length !== body.length) throw new Error("file not sent whole");
  });
  plain();
  await transfer();
  await state();
  await file();
  const a = [], b = [], c = [], d = [], e = [];
  for (let i = 0; i < 15; i++) {
    a.push(await save()); b.push(plain()); c.push(await transfer());
    d.push(await state()); e.push(await file());
  }
  sink.stop();
  const mb = (body.length / 1e6).toFixed(1);
  console.log(`save of ${mb} MB: ${ms(median(a))}; plain durable write: ${ms(median(b))}; ratio ${(median(a) / median(b)).toFixed(2)} (goal at most 1.3)`);
  console.log(`the same transfer to the yardstick: ${ms(median(c))}; save against plain write + that transfer: ratio ${(median(a) / (median(b) + median(c))).toFixed(2)}`);
  console.log(`/api/state with those ${mb} MB: ${ms(median(d))}; the yardstick reading and sending the same file: ${ms(median(e))}; ratio ${(median(d) / median(e)).toFixed(2)}`);
}

async function parallelSaves() {
  const app = await new App().start();
  try {
    const bodies = bigBodies(8);
    await app.api("/api/ping");
    const rest = memory(app.proc.pid, "VmRSS");
    const t0 = Date.now();
    const answers = await Promise.all(bodies.map((b) => app.api("/api/data", b)));
    const took = Date.now() - t0;
    await sleep(500);
    const ok = answers.filter((r) => r.json && r.json.rev).length;
    console.log(`8 parallel saves of 40 MiB: ${ok} of 8 answered ok in ${took} ms; peak RSS ${memory(app.proc.pid, "VmHWM").toFixed(0)} MiB ` +
      `(${rest.toFixed(0)} MiB at rest, ${memory(app.proc.pid, "VmRSS").toFixed(0)} MiB after)`);
  } finally {
    await app.stop();
  }
}

async function main() {
  console.log(`program: ${BIN}`);
  const app = await new App().start();
  try {
    await latency(app);
    await saveAndState(app);
  } finally {
    await app.stop();
  }
  await parallelSaves();
}

main().catch((e) => { console.error(e); process.exit(1); });
