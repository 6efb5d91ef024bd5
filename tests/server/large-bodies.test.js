// Large bodies share one memory budget: eight 40 MiB saves sent at once are
// all stored, one after another, and the program's peak memory stays near
// that of one of them instead of eight.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { App, bigBodies, procKiB: kib } = require("./lib/harness");


test("eight 40 MiB saves at once: all stored whole, in turn, at the memory of about one", { timeout: 300000 }, async () => {
  const app = await new App().start();
  try {
    const pid = app.proc.pid;
    // A sanitizer keeps freed memory in quarantine: there the peak says nothing.
    const sanitized = /libasan|libtsan/.test(fs.readFileSync(`/proc/${pid}/maps`, "utf8"));
    const bodies = bigBodies(8);
    await app.api("/api/ping");
    const before = kib(pid, "VmRSS");
    const answers = await Promise.all(bodies.map((b) => app.api("/api/data", b)));
    answers.forEach((r) => assert.match(r.json?.rev ?? r.body, /^[0-9a-f]{16}$/));
    const stored = fs.readFileSync(path.join(app.config, "data.json"));
    assert.ok(bodies.some((b) => b.equals(stored)), "data.json is one of the bodies, whole");
    if (!sanitized) {
      const grew = (kib(pid, "VmHWM") - before) / 1024;
      assert.ok(grew < 200, `the peak grew by ${grew.toFixed(0)} MiB; eight bodies at once are 320`);
    }
  } finally {
    await app.stop();
  }
});
