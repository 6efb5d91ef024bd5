// The front door of the real binary: the Host check, the token and method
// checks, the route table, the JSON envelope and the body limit.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { App, raw, readRecord, sleep } = require("./lib/harness");

let app;
test.before(async () => { app = await new App().start(); });
test.after(async () => { await app.stop(); });

test("front door cases", async (t) => {
  const tok = () => app.token;
  const P = () => app.port;
  const rows = [
    // Host check: byte for byte the listen address.
    { name: "localhost with the right port", host: () => `localhost:${P()}`, path: "/", status: 403, body: "forbidden\n" },
    { name: "wrong port", host: () => `127.0.0.1:${P() + 1}`, path: "/", status: 403, body: "forbidden\n" },
    { name: "no Host at all", host: () => null, path: "/", status: 403, body: "forbidden\n" },
    // Token: missing, wrong, prefix, upper case.
    { name: "missing token", path: "/api/ping", method: "POST", status: 403, body: "forbidden\n" },
    { name: "wrong token", path: "/api/ping", method: "POST", token: () => "0".repeat(48), status: 403, body: "forbidden\n" },
    { name: "prefix of the token", path: "/api/ping", method: "POST", token: () => tok().slice(0, 47), status: 403, body: "forbidden\n" },
    { name: "token in upper case", path: "/api/ping", method: "POST", token: () => tok().toUpperCase(), status: 403, body: "forbidden\n" },
    // Method: checked after the token.
    { name: "PUT with the token", path: "/api/ping", method: "PUT", token: tok, status: 405, body: "method\n" },
    { name: "PUT without the token", path: "/api/ping", method: "PUT", status: 403, body: "forbidden\n" },
    // Paths: exact only.
    { name: "/index.html", path: "/index.html", status: 404, body: "404 page not found\n" },
    { name: "ping with a trailing /", path: "/api/ping/", method: "POST", token: tok, status: 404, body: "404 page not found\n" },
    { name: "kit with a trailing /", path: "/kit/", status: 404, body: "404 page not found\n" },
    { name: "query string on /", path: "/?from=test&x=1", status: 200, bodyHas: 'data-app="TorvanePravik"' },
    // The envelope.
    { name: "ping", path: "/api/ping", method: "POST", token: tok, status: 200, body: '{"ok":true}\n', type: "application/json; charset=utf-8" },
    { name: "ping by GET", path: "/api/ping", method: "GET", token: tok, status: 200, body: '{"ok":true}\n' },
    // Bare routes need no token.
    { name: "/alive", path: "/alive", status: 204, body: "" },
    { name: "/gosite", path: "/gosite", status: 204, body: "" },
    // /api/link.
    { name: "link without a body", path: "/api/link", method: "GET", token: tok, status: 400, json: { error: "המידע שנשלח לא תקין" } },
    { name: "link to http", path: "/api/link", method: "POST", token: tok, send: '{"url":"http://example.org/"}', status: 400, json: { error: "קישור לא תקין" } },
    { name: "link to HTTPS in capitals", path: "/api/link", method: "POST", token: tok, send: '{"url":"HTTPS://example.org/"}', status: 400, json: { error: "קישור לא תקין" } },
    { name: "link with a number", path: "/api/link", method: "POST", token: tok, send: '{"url":5}', status: 400, json: { error: "המידע שנשלח לא תקין" } },
    { name: "link, key in capitals", path: "/api/link", method: "POST", token: tok, send: '{"URL":"https://example.org/a b"} trailing', status: 200, json: { ok: true } },
    { name: "link, malformed JSON", path: "/api/link", method: "POST", token: tok, send: '{"url":', status: 400, json: { error: "המידע שנשלח לא תקין" } },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const headers = {};
      if (row.token) headers["X-Token"] = row.token();
      const r = await app.req({ method: row.method || "GET", path: row.path, headers, body: row.send, host: row.host ? row.host() : undefined });
      assert.equal(r.status, row.status);
      if (row.body !== undefined) assert.equal(r.body, row.body);
      if (row.bodyHas) assert.ok(r.body.includes(row.bodyHas));
      if (row.json) assert.deepEqual(JSON.parse(r.body), row.json);
      if (row.type) {
        assert.equal(r.headers["content-type"], row.type);
        assert.equal(r.headers["cache-control"], "no-store");
      }
      if (row.status === 403 || row.status === 404 || row.status === 405) {
        assert.equal(r.headers["content-type"], "text/plain; charset=utf-8");
        assert.equal(r.headers["x-content-type-options"], "nosniff");
      }
    });
  }
  // What was opened: the site for /gosite and the one good link, nothing else.
  const opened = readRecord(app.xdg.log).map((a) => a[0]);
  assert.deepEqual(opened, ["https://torvane.example/", "https://example.org/a b"]);
});

test("the page is assembled once and carries the three forms", async () => {
  const a = await app.req({ path: "/" });
  const b = await app.req({ path: "/" });
  assert.equal(a.body, b.body);
  assert.equal(a.headers["content-type"], "text/html; charset=utf-8");
  assert.equal(a.headers["x-frame-options"], "DENY");
  assert.match(a.body, /data-app="TorvanePravik"/);
  assert.match(a.body, /data-version="1\.1\.1"/);
  assert.match(a.body, new RegExp(`var TOKEN = "${app.token}";`));
  assert.match(app.token, /^[0-9a-f]{48}$/);
  for (const p of ["__TOKEN__", "__LOGO__", "__EMBLEM__", "__TITLE__", "__BASECSS__", "__BASEHTML__", "__BASEJS__", "__CORE__", "__SIG__", "__APPID__", "__VERSION__", "__SITEURL__", "__SITEHOST__"])
    assert.ok(!a.body.includes(p), p + " left in the page");
  assert.ok(a.body.includes("data:image/png;base64,iVBORw0KGgo"));
});

test("a body one byte over 40 MiB gets the decoder's message", async () => {
  const body = Buffer.alloc(41943041, 0x20);
  body.write('{"url":"https://example.org/"}', 0);
  const r = await app.api("/api/link", body);
  assert.equal(r.status, 400);
  assert.deepEqual(r.json, { error: "המידע שנשלח לא תקין" });
  // Exactly at the limit the body is read and decoded.
  const ok = await app.api("/api/link", body.subarray(0, 41943040));
  assert.deepEqual(ok.json, { ok: true });
});

test("the method is compared exactly", async () => {
  const out = await raw(app.port, `post /api/ping HTTP/1.1\r\nHost: ${app.address}\r\nX-Token: ${app.token}\r\nConnection: close\r\n\r\n`);
  assert.match(out, /^HTTP\/1\.1 405/);
  assert.match(out, /\r\n\r\nmethod\n$/);
});

test("an absolute-form target names its own host", async () => {
  const out = await raw(app.port, `GET http://evil/x HTTP/1.1\r\nHost: ${app.address}\r\nConnection: close\r\n\r\n`);
  assert.match(out, /^HTTP\/1\.1 403/);
  const ok = await raw(app.port, `GET http://${app.address}/alive HTTP/1.1\r\nHost: evil\r\nConnection: close\r\n\r\n`);
  assert.match(ok, /^HTTP\/1\.1 204/);
});

test("a refused request's body is never served as a second request", async () => {
  const before = readRecord(app.xdg.log).length;
  const second = `GET /gosite HTTP/1.1\r\nHost: ${app.address}\r\n\r\n`;
  const firsts = [
    ["POST", "/index.html", app.address, ""],                 // 404, any method
    ["PUT", "/api/ping", app.address, `X-Token: ${app.token}\r\n`], // 405
    ["POST", "/api/ping", app.address, "X-Token: nope\r\n"],   // 403 token
    ["POST", "/gosite", "localhost", ""],                      // 403 Host
    ["DELETE", "/kit", app.address, ""],                       // 404 job
    ["PATCH", "/", app.address, ""],                           // the page, body unread
  ];
  for (const [m, p, h, extra] of firsts) {
    const out = await raw(app.port, `${m} ${p} HTTP/1.1\r\nHost: ${h}\r\n${extra}Content-Length: ${second.length}\r\n\r\n${second}`);
    assert.equal((out.match(/HTTP\/1\.1 /g) || []).length, 1, `${m} ${p}: one answer only`);
  }
  await sleep(200);
  assert.equal(readRecord(app.xdg.log).length, before, "the site was never opened");
});
