// Start-up of the real binary: the standard port, the hand-over between two
// copies, a foreign service or a silent one on the port, a copy that will not
// quit, the window arguments, the quit route and the idle watchdog.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const http = require("http");
const net = require("net");
const path = require("path");
const { App, WINE, freePort, readRecord, sleep, waitFor } = require("./lib/harness");

// A local stand-in for whatever may hold the standard port.
function fakeService(port, handler) {
  return new Promise((resolve) => {
    const srv = http.createServer(handler);
    srv.listen(port, "127.0.0.1", () => resolve(srv));
  });
}

test("the window gets exactly the application arguments", async () => {
  const app = await new App().start();
  try {
    const [args] = readRecord(app.browser.log);
    const want = [
      `--app=http://127.0.0.1:${app.port}/`,
      `--user-data-dir=${app.native(path.join(app.home, ".cache", "TorvanePravik", "window"))}`,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-features=Translate",
      "--autoplay-policy=no-user-gesture-required",
      "--window-size=1400,900",
    ];
    if (process.getuid() === 0 && !WINE) want.push("--no-sandbox");
    assert.deepEqual(args, want);
  } finally {
    await app.stop();
  }
});

test("a second copy of the same version opens a window onto the first and ends", async () => {
  const first = await new App().start();
  try {
    const second = await new App({ port: first.port, wait: false }).start();
    const exit = await second.exited;
    assert.deepEqual(exit, { code: 0, sig: null });
    // The window it started may still be on its way.
    const [args] = await waitFor(() => readRecord(second.browser.log).length && readRecord(second.browser.log));
    assert.equal(args[0], `--app=http://127.0.0.1:${first.port}/`);
    // The first copy serves on, with the same token.
    const r = await first.req({ path: "/" });
    assert.ok(r.body.includes(first.token));
    await second.stop();
  } finally {
    await first.stop();
  }
});

test("a copy of another version is asked to quit and the port is taken over", async () => {
  const port = await freePort();
  const token = "ab".repeat(24);
  let quitAsked = null;
  const srv = await fakeService(port, (req, res) => {
    if (req.url === "/api/quit" && req.method === "POST") {
      quitAsked = req.headers["x-token"];
      res.setHeader("Content-Type", "application/json");
      res.end('{"ok":true}\n');
      // The old copy ends a moment later, as the real one does.
      setTimeout(() => { srv.closeAllConnections(); srv.close(); }, 300);
      return;
    }
    res.end(`<html data-app="TorvanePravik" data-version="1.0.9"><script>var TOKEN = "${token}";</script></html>`);
  });
  const app = await new App({ port }).start();
  try {
    assert.equal(quitAsked, token);
    assert.equal(app.port, port, "serves on the standard port");
  } finally {
    await app.stop();
  }
});

test("a stand-in that takes the connection and never answers: after 3 s a port of the system's choice", async () => {
  const port = await freePort();
  const held = [];
  const srv = net.createServer((s) => held.push(s));
  await new Promise((r) => srv.listen(port, "127.0.0.1", r));
  const t0 = Date.now();
  const app = await new App({ port, wait: false }).start();
  try {
    await waitFor(() => readRecord(app.browser.log).length, 15000);
    const took = Date.now() - t0;
    await app.ready();
    assert.notEqual(app.port, port);
    assert.equal((await app.req({ path: "/" })).status, 200);
    assert.ok(held.length >= 1, "the stand-in was asked");
    // Under Wine a program's start alone takes seconds, more on a loaded machine.
    assert.ok(took >= 2900 && took < (WINE ? 12000 : 6000), `the window opened after ${took} ms`);
  } finally {
    await app.stop();
    held.forEach((s) => s.destroy());
    srv.close();
  }
});

test("a copy of another version that is asked to quit and stays: 40 tries at 250 ms, then a port of the system's choice", async () => {
  const port = await freePort();
  const token = "cd".repeat(24);
  const quits = [];
  const srv = await fakeService(port, (req, res) => {
    if (req.url === "/api/quit") {
      quits.push({ at: Date.now(), token: req.headers["x-token"], method: req.method });
      res.setHeader("Content-Type", "application/json");
      res.end('{"ok":true}\n'); // and stays
      return;
    }
    res.end(`<html data-app="TorvanePravik" data-version="2.0.0"><script>var TOKEN = "${token}";</script></html>`);
  });
  const app = await new App({ port, wait: false }).start();
  try {
    await waitFor(() => readRecord(app.browser.log).length, 20000);
    const opened = Date.now();
    await app.ready();
    assert.deepEqual(quits.map((q) => [q.method, q.token]), [["POST", token]], "asked once, with its token");
    const waited = opened - quits[0].at;
    assert.ok(waited >= 9900 && waited < 14000, `gave up ${waited} ms after asking`);
    assert.notEqual(app.port, port);
    assert.equal((await app.req({ path: "/" })).status, 200);
  } finally {
    await app.stop();
    srv.closeAllConnections();
    srv.close();
  }
});

test("a running copy answers /api/quit and ends 300 ms later", async () => {
  const app = await new App().start();
  const t0 = Date.now();
  const r = await app.api("/api/quit", "{}");
  assert.deepEqual(r.json, { ok: true });
  const exit = await app.exited;
  const took = Date.now() - t0;
  assert.equal(exit.code, 0);
  assert.ok(took >= 250 && took < 3000, `ended after ${took} ms`);
  await app.stop();
});

test("a foreign service or a copy without a token sends the program to a port of the system's choice", async (t) => {
  const pages = {
    "a foreign service": "<html><body>something else</body></html>",
    "another application": '<html data-app="OtherApp" data-version="1.1.1">var TOKEN = "aa";</html>',
    "a copy of another version without a token": '<html data-app="TorvanePravik" data-version="0.9">',
  };
  for (const [name, body] of Object.entries(pages)) {
    await t.test(name, async () => {
      const port = await freePort();
      const srv = await fakeService(port, (req, res) => res.end(body));
      const app = await new App({ port }).start();
      try {
        assert.notEqual(app.port, port);
        const r = await app.req({ path: "/" });
        assert.equal(r.status, 200);
      } finally {
        await app.stop();
        srv.close();
      }
    });
  }
});

test("the watchdog ends an idle program and spares a called one", async () => {
  const app = await new App({ env: { PRAVIK_IDLE_MS: "1500" } }).start();
  // Calls every 400 ms keep it alive past the limit.
  for (let i = 0; i < 8; i++) {
    await sleep(400);
    assert.equal(app.exitInfo, null, "still running while called");
    await app.req({ path: "/alive" });
  }
  const t0 = Date.now();
  const exit = await app.exited;
  assert.equal(exit.code, 0);
  assert.ok(Date.now() - t0 >= 1400, "not before the limit");
  await app.stop();
});

test("with the real limit the program ends 45 to 50 s after the last request", { timeout: 70000 }, async () => {
  const app = await new App().start();
  const last = Date.now();
  await app.req({ path: "/alive" });
  // A request refused by the Host check does not count.
  await sleep(20000);
  await app.req({ path: "/alive", host: "localhost" });
  const exit = await app.exited;
  const after = (Date.now() - last) / 1000;
  assert.equal(exit.code, 0);
  assert.ok(after > 44.5 && after < 51, `ended ${after} s after the last request`);
  await app.stop();
});
