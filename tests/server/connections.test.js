// Many connections against the real binary under the usual desktop limit of
// 1024 open files (soft and hard, since the program raises soft to hard):
// past the connection cap the program stays up, keeps answering at once and
// closes the oldest idle connections first; when the limit turns out lower
// than the cap, accepting backs off and serving goes on; long exports under
// way hold up no other request.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("child_process");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");

// The harness starts PRAVIK_BIN; here that is the real binary under prlimit,
// which execs it, so the child's pid stays the program's. PRAVIK_TEST_NOFILE
// in the child's environment gives other limits than 1024:1024.
const ROOT = process.env.PRAVIK_SOURCE_DIR || path.resolve(__dirname, "../..");
const REAL = process.env.PRAVIK_BIN || path.join(ROOT, "build/ci/src/pravik");
const wrapDir = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-limit-"));
process.env.PRAVIK_BIN = path.join(wrapDir, "pravik-1024");
fs.writeFileSync(process.env.PRAVIK_BIN, `#!/bin/sh\nexec prlimit --nofile=\${PRAVIK_TEST_NOFILE:-1024:1024} -- '${REAL}' "$@"\n`, { mode: 0o755 });
test.after(() => fs.rmSync(wrapDir, { recursive: true, force: true }));

const { App, linuxOnly, sleep, waitFor } = require("./lib/harness");
// The descriptor limits and the kernel's accept errors these tests provoke are
// Linux's own, and the slow printer is a shell script.
const skip = linuxOnly("Linux descriptor limits and a shell-script printer");

const descriptors = (pid) => fs.readdirSync(`/proc/${pid}/fd`).length;
const openFiles = (pid) => /Max open files\s+(\d+)\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/limits`, "utf8")).slice(1);

// Opens n connections one after another; every other one asks for /alive and
// then stays open between requests, the rest send nothing.
async function flood(app, n) {
  const conns = [];
  for (let i = 0; i < n; i++) {
    const s = net.connect(app.port, "127.0.0.1");
    const c = { s, closed: false, answered: false };
    s.on("error", () => {});
    s.on("close", () => (c.closed = true));
    s.on("data", () => (c.answered = true));
    if (i % 2 === 0) {
      s.on("connect", () => s.write(`GET /alive HTTP/1.1\r\nHost: ${app.address}\r\n\r\n`));
    }
    conns.push(c);
    if (i % 50 === 49) await sleep(5);
  }
  return conns;
}

async function timedPing(app) {
  const t0 = Date.now();
  const r = await app.api("/api/ping");
  return { ok: r.json && r.json.ok, ms: Date.now() - t0 };
}

test("past the connection cap: the program stays up, answers at once, closes the oldest idle first", { skip }, async () => {
  const app = await new App().start();
  try {
    const pid = app.proc.pid;
    assert.deepEqual(openFiles(pid), ["1024", "1024"]);
    const base = descriptors(pid);
    const conns = await flood(app, 800);
    // Settled: the first ones were closed to make room for the later ones,
    // and the last requests were answered.
    const newest = conns.slice(-100);
    await waitFor(() => conns.slice(0, 100).every((c) => c.closed), 5000);
    await waitFor(() => newest.filter((_, i) => i % 2 === 0).every((c) => c.answered), 5000);
    assert.equal(app.exitInfo, null, "the program is running");
    const open = descriptors(pid);
    assert.ok(open < 768, `${open} descriptors open: the cap is well under the limit`);
    assert.ok(newest.every((c) => !c.closed), "the newest connections are kept");
    const p = await timedPing(app);
    assert.ok(p.ok && p.ms < 1000, `a request among them took ${p.ms} ms`);

    // They close: the descriptors go back, and a second flood is served the same way.
    conns.forEach((c) => c.s.destroy());
    await waitFor(() => descriptors(pid) <= base + 2, 5000);
    const again = await flood(app, 800);
    const q = await timedPing(app);
    assert.ok(q.ok && q.ms < 1000, `a request in the second flood took ${q.ms} ms`);
    again.forEach((c) => c.s.destroy());
    assert.equal(app.exitInfo, null, "the program is running");
  } finally {
    await app.stop();
  }
});

test("out of descriptors while accepting: the program backs off, keeps serving and recovers", { skip }, async () => {
  const app = await new App().start();
  try {
    const pid = app.proc.pid;
    // Lower the running program's limit below what its cap was made for.
    execFileSync("prlimit", ["--pid", String(pid), "--nofile=128:128"]);
    const conns = await flood(app, 400);
    await sleep(500);
    assert.equal(app.exitInfo, null, "the program is running");
    assert.ok(descriptors(pid) <= 128);
    const p = await timedPing(app);
    assert.ok(p.ok && p.ms < 1000, `a request took ${p.ms} ms`);
    conns.forEach((c) => c.s.destroy());
    await sleep(300);
    const q = await timedPing(app);
    assert.ok(q.ok, "served after they closed");
    assert.equal(app.exitInfo, null, "the program is running");
  } finally {
    await app.stop();
  }
});

test("six slow PDF exports at once hold up no other request", { skip }, async () => {
  // The stand-in browser takes 3 s for every PDF.
  const slowPrinter = `
out=""
for a in "$@"; do case "$a" in --print-to-pdf=*) out="\${a#--print-to-pdf=}";; esac; done
[ -z "$out" ] && exit 0
sleep 3; head -c 600 /dev/zero > "$out"
`;
  const app = await new App({ browserScript: slowPrinter }).start();
  try {
    const data = JSON.parse(fs.readFileSync(path.join(ROOT, "tests/fixtures/plans/nostaff.json"), "utf8"));
    const t0 = Date.now();
    const exports = Array.from({ length: 6 }, (_, i) => app.api("/api/pdf", { name: `plan ${i}`, data }));
    await sleep(300);
    const worst = [];
    while (Date.now() - t0 < 2500) {
      const a = Date.now();
      assert.equal((await app.req({ path: "/alive" })).status, 204);
      assert.ok((await timedPing(app)).ok);
      worst.push(Date.now() - a);
    }
    const done = await Promise.all(exports);
    assert.ok(Date.now() - t0 >= 3000, "the exports really took their 3 s");
    assert.deepEqual(done.map((r) => r.status), [200, 200, 200, 200, 200, 200]);
    assert.ok(Math.max(...worst) < 1000, `requests beside the exports took up to ${Math.max(...worst)} ms`);
  } finally {
    await app.stop();
  }
});

test("the program raises its soft descriptor limit to the hard one", { skip }, async () => {
  const app = await new App({ env: { PRAVIK_TEST_NOFILE: "256:2048" } }).start();
  try {
    assert.deepEqual(openFiles(app.proc.pid), ["2048", "2048"]);
  } finally {
    await app.stop();
  }
});
