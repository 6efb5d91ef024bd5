// The front door of the real binary: the Host check, the token and method
// checks, the route table, the JSON envelope and the body limit.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const net = require("net");
const { App, raw, sleep, waitFor } = require("./lib/harness");

// Sends the bytes on one connection and watches it for `ms`: what came back,
// the answers in it, and when the server closed it (null: still open).
function watch(port, bytes, ms) {
  return new Promise((resolve) => {
    const s = net.connect(port, "127.0.0.1");
    const chunks = [];
    let t0 = 0;
    let closedAt = null;
    const done = () => {
      clearTimeout(timer);
      s.destroy();
      const text = Buffer.concat(chunks).toString("latin1");
      resolve({ text, closedAt, answers: answers(text) });
    };
    const timer = setTimeout(done, ms);
    s.on("connect", () => { t0 = Date.now(); if (bytes.length) s.write(bytes); });
    s.on("data", (c) => chunks.push(c));
    s.on("end", () => { closedAt = Date.now() - t0; done(); });
    s.on("error", () => { if (closedAt === null) closedAt = Date.now() - t0; done(); });
  });
}

// The answers in a byte stream: status, headers (lower-case names) and the
// body as far as Content-Length says; `rest` is whatever follows the last one.
function answers(text) {
  const out = [];
  for (;;) {
    const end = text.indexOf("\r\n\r\n");
    if (!text.startsWith("HTTP/1.1 ") || end < 0) break;
    const lines = text.slice(0, end).split("\r\n");
    const headers = {};
    for (const l of lines.slice(1)) {
      const i = l.indexOf(":");
      headers[l.slice(0, i).toLowerCase()] = l.slice(i + 1).trim();
    }
    const a = { status: Number(lines[0].slice(9, 12)), headers, head: text.slice(0, end + 4) };
    text = text.slice(end + 4);
    const n = a.status === 204 ? 0 : Number(headers["content-length"] || 0);
    out.push(a);
    a.body = text.slice(0, n);
    text = text.slice(n);
  }
  out.rest = text;
  return out;
}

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
  // The opener is a process of its own: its record may land after the answer.
  await waitFor(async () => (await app.opened()).length >= 2).catch(() => {});
  assert.deepEqual(await app.opened(), ["https://torvane.example/", "https://example.org/a b"]);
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
  // Under Wine an open takes seconds to arrive: the link opened by the test
  // before is let arrive first, and an open by this one is waited for.
  const before = (await app.opened()).length;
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
  assert.equal((await app.opened()).length, before, "the site was never opened");
});

test("time limits: a quiet client is let go after 10 s, a keep-alive one between requests is not", { timeout: 60000 }, async (t) => {
  const h = `Host: ${app.address}\r\nX-Token: ${app.token}\r\n`;
  const badBody = '{"error":"המידע שנשלח לא תקין"}\n';
  const rows = [
    { name: "a connection that sends nothing", send: "", closed: true, answer: null },
    { name: "a header begun and never finished", send: "GET /alive HTTP/1.1\r\nHo", closed: true, answer: null },
    { name: "a small body that stalls", send: `POST /api/link HTTP/1.1\r\n${h}Content-Length: 100\r\n\r\n{"url":"h`, closed: true, answer: { status: 400, body: badBody } },
    // Over the size where bodies share a budget: the stall rule holds there too.
    { name: "a large body that stalls", send: `POST /api/data HTTP/1.1\r\n${h}Content-Length: 10485760\r\n\r\n[` + " ".repeat(1 << 20), closed: true, answer: { status: 400, body: badBody } },
    { name: "a keep-alive connection after its request", send: `GET /alive HTTP/1.1\r\nHost: ${app.address}\r\n\r\n`, closed: false, answer: { status: 204, body: "" } },
  ];
  // All at once: each waits out the 10 s.
  const seen = await Promise.all(rows.map((row) => watch(app.port, Buffer.from(row.send, "latin1"), 13500)));
  // Every row's verdict, so one failure does not hide the others.
  const wrong = [];
  rows.forEach((row, i) => {
    const w = seen[i];
    const closedInTime = w.closedAt !== null && w.closedAt > 9000 && w.closedAt < 12500;
    const when = w.closedAt === null ? "still open" : `closed after ${w.closedAt} ms`;
    if (row.closed && !closedInTime) wrong.push(`${row.name}: ${when}`);
    if (!row.closed && w.closedAt !== null) wrong.push(`${row.name}: ${when}`);
    const got = w.answers.map((a) => ({ status: a.status, body: Buffer.from(a.body, "latin1").toString("utf8") }));
    const want = row.answer ? [row.answer] : [];
    if (JSON.stringify(got) !== JSON.stringify(want)) wrong.push(`${row.name}: answered ${JSON.stringify(got)}`);
  });
  assert.deepEqual(wrong, []);
});

test("HEAD answers carry the header only, with the length GET would send", async () => {
  const page = await app.req({ path: "/" });
  const out = await raw(app.port, `HEAD / HTTP/1.1\r\nHost: ${app.address}\r\n\r\n` +
    `GET /alive HTTP/1.1\r\nHost: ${app.address}\r\nConnection: close\r\n\r\n`);
  // Nothing may stand between the HEAD answer's header and the next answer.
  const head = out.slice(0, out.indexOf("\r\n\r\n") + 4);
  assert.match(head, /^HTTP\/1\.1 200 /);
  assert.match(head, new RegExp(`\r\nContent-Length: ${page.raw.length}\r\n`));
  assert.match(out.slice(head.length), /^HTTP\/1\.1 204 [^]*\r\n\r\n$/);
});

test("a malformed request: 400, a Content-Length that is its body's, and the connection closed", async (t) => {
  const rows = [
    ["a header line without a colon", `GET / HTTP/1.1\r\nHost: ${app.address}\r\nno colon here\r\n\r\n`],
    ["a Content-Length that is not a number", `POST /api/ping HTTP/1.1\r\nHost: ${app.address}\r\nContent-Length: 12x\r\n\r\n`],
    ["a request line with a bad target", `GET /a b HTTP/1.1\r\nHost: ${app.address}\r\n\r\n`],
    ["a header over 1 MiB", `GET / HTTP/1.1\r\nHost: ${app.address}\r\nX-Big: ${"a".repeat(1100000)}\r\n\r\n`],
  ];
  for (const [name, bytes] of rows) {
    await t.test(name, async () => {
      const w = await watch(app.port, Buffer.from(bytes, "latin1"), 3000);
      assert.equal(w.answers.length, 1);
      const a = w.answers[0];
      assert.equal(a.status, 400);
      assert.equal(a.headers.connection, "close");
      assert.equal(Number(a.headers["content-length"]), a.body.length);
      assert.equal(w.answers.rest, "", "bytes past the Content-Length");
      assert.ok(w.closedAt !== null, "closed");
    });
  }
});

test("refused requests close their connection; answered ones keep it", async (t) => {
  const A = app.address;
  const rows = [
    ["403 for another host", `GET /alive HTTP/1.1\r\nHost: localhost:${app.port}\r\n\r\n`, 403],
    ["403 without the token", `GET /api/ping HTTP/1.1\r\nHost: ${A}\r\n\r\n`, 403],
    ["404", `GET /index.html HTTP/1.1\r\nHost: ${A}\r\n\r\n`, 404],
    ["405", `PUT /api/ping HTTP/1.1\r\nHost: ${A}\r\nX-Token: ${app.token}\r\n\r\n`, 405],
    ["405 for HEAD, header only", `HEAD /api/ping HTTP/1.1\r\nHost: ${A}\r\nX-Token: ${app.token}\r\n\r\n`, 405],
    ["400 from the envelope", `GET /api/link HTTP/1.1\r\nHost: ${A}\r\nX-Token: ${app.token}\r\n\r\n`, 400],
    ["204 keeps the connection", `GET /alive HTTP/1.1\r\nHost: ${A}\r\n\r\n`, 204],
    ["200 keeps the connection", `GET /api/ping HTTP/1.1\r\nHost: ${A}\r\nX-Token: ${app.token}\r\n\r\n`, 200],
  ];
  const seen = await Promise.all(rows.map(([, bytes]) => watch(app.port, bytes, 1500)));
  rows.forEach(([name, , status], i) => {
    const w = seen[i];
    assert.equal(w.answers.length, 1, name);
    const a = w.answers[0];
    assert.equal(a.status, status, name);
    if (status >= 400) {
      assert.equal(a.headers.connection, "close", name);
      assert.ok(w.closedAt !== null && w.closedAt < 1000, `${name}: closed after ${w.closedAt} ms`);
    } else {
      assert.notEqual(a.headers.connection, "close", name);
      assert.equal(w.closedAt, null, name);
    }
  });
});
