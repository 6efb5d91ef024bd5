// Bodies and stored values that are valid JSON but easy to get wrong, through
// the real binary and read back from disk and from /api/state: a byte-order
// mark, numbers beyond a double, lone surrogate escapes in a print job's
// parts, and the exact bytes of /api/state for stored files of every shape.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { App, readRecord, waitFor } = require("./lib/harness");

const BOM = "\ufeff";
const BAD = { error: "המידע שנשלח לא תקין" };
// Past the size at which a save is checked while its bytes go to disk.
const big = (extra) => `{"v":1,${extra},"pad":"${"ב".repeat(150000)}"}`;
const digits400 = "1" + "7".repeat(400);

let app;
test.before(async () => { app = await new App().start(); });
test.after(async () => { await app.stop(); });

const file = (...p) => fs.readFileSync(path.join(app.config, ...p), "utf8");
const state = async () => {
  const r = await app.api("/api/state");
  assert.equal(r.status, 200);
  return r;
};

test("a byte-order mark before a body is dropped on every route, never stored, and what is stored reads back", async (t) => {
  fs.mkdirSync(path.join(app.config, "backups"), { recursive: true });
  fs.writeFileSync(path.join(app.config, "backups", "data-2024-01-01.json"), '{"day":1}');
  const large = big('"s":"א"');
  const rows = [
    ["/api/data", '{"v":1,"s":"א"}', () => file("data.json"), async () => (await state()).json.data, { v: 1, s: "א" }],
    ["/api/data, a large body", large, () => file("data.json"), async () => (await state()).json.data, JSON.parse(large)],
    ["/api/draft", "[1, 2]", () => file("draft.json"), async () => (await state()).json.draft, [1, 2]],
    ["/api/backupfile", '{"name":"bom","data":{"v": 2}}', null, null, null],
    ["/api/adseen", '{"id":"bom"}', null, async () => (await state()).json.prefs.seen, { bom: true }],
    ["/api/backupread", '{"day":"2024-01-01"}', null, null, { day: 1 }],
    ["/api/link", '{"url":"https://example.org/bom"}', null, null, null],
  ];
  for (const [name, body, stored, readBack, want] of rows) {
    await t.test(name, async () => {
      const route = name.split(",")[0];
      const r = await app.api(route, BOM + body);
      assert.equal(r.status, 200, r.body);
      if (route === "/api/backupread") assert.deepEqual(r.json, want);
      if (route === "/api/backupfile") assert.equal(fs.readFileSync(r.json.path, "utf8"), '{"v": 2}');
      if (route === "/api/link") await waitFor(async () => (await app.opened()).includes("https://example.org/bom"));
      if (stored) assert.equal(stored(), body, "stored without the mark");
      if (readBack) assert.deepEqual(await readBack(), want);
    });
  }

  await t.test("a mark anywhere but at the start is no JSON", async () => {
    const before = file("data.json");
    for (const body of [" " + BOM + '{"v":1}', BOM + BOM + '{"v":1}', " " + BOM + large, BOM]) {
      assert.deepEqual((await app.api("/api/data", body)).json, BAD);
      assert.deepEqual((await app.api("/api/draft", body)).json, BAD);
    }
    assert.equal(file("data.json"), before);
  });

  await t.test("files stored with a mark by an earlier version read back", async () => {
    fs.writeFileSync(path.join(app.config, "data.json"), BOM + '{"v": 1, "old": true}');
    fs.writeFileSync(path.join(app.config, "draft.json"), BOM + "[3]");
    fs.writeFileSync(path.join(app.config, "backups", "data-2024-01-02.json"), BOM + '{"day": 2}');
    const r = await state();
    assert.match(r.body, /"draft":\[3\],"data":\{"v":1,"old":true\},/);
    const b = await app.api("/api/backupread", { day: "2024-01-02" });
    assert.equal(b.body, '{"day":2}\n');
  });
});

test("numbers beyond the range of a double are stored byte for byte and read back", async (t) => {
  const small = `{"n":1e400,"m":-1E+400,"z":0e999,"i":${digits400},"d":-${digits400}.5e-2}`;
  const rows = [
    ["a small body", small],
    ["a large body", big(`"n":1e400,"i":${digits400}`)],
  ];
  for (const [name, body] of rows) {
    await t.test(name, async () => {
      assert.match((await app.api("/api/data", body)).json.rev, /^[0-9a-f]{16}$/);
      assert.equal(file("data.json"), body);
      assert.deepEqual((await app.api("/api/draft", body)).json, { ok: true });
      assert.equal(file("draft.json"), body);
      const r = await state();
      assert.ok(r.body.includes(`,"draft":${body},"data":${body},`), "both read back as stored");
      const saved = await app.api("/api/backupfile", `{"name":"n","data":${body}}`);
      assert.equal(saved.status, 200, saved.body);
      assert.equal(fs.readFileSync(saved.json.path, "utf8"), body);
    });
  }

  await t.test("a print job keeps them too", async () => {
    const before = readRecord(app.browser.log).length;
    const r = await app.api("/api/print", `{"data":{"n":1e400},"parts":[]}`);
    assert.deepEqual(r.json, { ok: true });
    const rec = await waitFor(() => readRecord(app.browser.log)[before]);
    const url = new URL(rec.find((a) => a.startsWith("--app=")).slice(6));
    const page = await app.req({ path: url.pathname + url.search });
    assert.ok(page.body.includes('var DATA = {"n":1e400};'));
  });
});

test("lone surrogate escapes in a print job's parts are read like every other body", async () => {
  const before = readRecord(app.browser.log).length;
  const r = await app.api("/api/print", '{"data":{"t":"\\ud800"},"parts":["a\\ud800","\\udc00b","\\ud83d\\ude00"]}');
  assert.equal(r.status, 200, r.body);
  const rec = await waitFor(() => readRecord(app.browser.log)[before]);
  const url = new URL(rec.find((a) => a.startsWith("--app=")).slice(6));
  const page = await app.req({ path: url.pathname + url.search });
  assert.ok(page.body.includes('var PARTS = ["a\ufffd","\ufffdb","😀"];'), "each lone one as U+FFFD");
  assert.ok(page.body.includes('var DATA = {"t":"\\ud800"};'), "the data as received");
});

test("/api/state answers every stored file compact, the same bytes as ever", async (t) => {
  const home = await new App().start();
  const many = (sep, nl) => "[" + nl + Array.from({ length: 20000 }, (_, i) => `{"k"${sep}:${sep}"v ${i}",${sep}"q":${sep}"\\"\\\\"}`).join("," + nl) + nl + "]";
  const rows = [
    ["compact, as the page saves", '{"v":1,"s":"a b","a":[1,2.5,true,null]}', '{"v":1,"s":"a b","a":[1,2.5,true,null]}'],
    ["spaced and indented", '\n{\n\t"v" : 1 ,\r\n "s" : "a  b" ,\n "a" : [ 1 , { } , [ ] ]\n}\n\n', '{"v":1,"s":"a  b","a":[1,{},[]]}'],
    ["quotes and backslashes in strings", '[ "a \\" b" , "c\\\\" , "\\\\\\" ]" ]', '["a \\" b","c\\\\","\\\\\\" ]"]'],
    ["escapes and other scripts", '{ "t" : "\\u05d0 \\n א\\t" , "e" : "\\ud83d\\ude00" }', '{"t":"\\u05d0 \\n א\\t","e":"\\ud83d\\ude00"}'],
    ["a scalar", "  12  ", "12"],
    ["large and compact", many("", ""), many("", "")],
    ["large and spaced", many(" ", "\n  "), many("", "")],
    ["not JSON", '{"v":1', "null"],
    ["text after the value", '{"v":1} {}', "null"],
  ];
  try {
    for (const [name, stored, want] of rows) {
      await t.test(name, async () => {
        fs.mkdirSync(home.config, { recursive: true });
        fs.writeFileSync(path.join(home.config, "data.json"), stored);
        fs.writeFileSync(path.join(home.config, "draft.json"), stored);
        const r = await home.api("/api/state");
        const docs = JSON.stringify(home.native(home.docs));
        const damaged = want === "null" ? JSON.stringify(r.json.damaged) : "null";
        assert.ok(r.body === `{"prefs":{"accepted":false},"draft":${want},"data":${want},"rev":"${r.json.rev}","damaged":${damaged},"folder":"Pravik","version":"1.1.1","docs":${docs}}\n`,
          `answer of ${r.body.length} bytes: ${r.body.slice(0, 120)}`);
        assert.match(r.json.rev, /^[0-9a-f]{16}$/);
        if (want === "null") assert.match(r.json.damaged.kept, /^data-damaged-/);
      });
    }
  } finally {
    await home.stop();
  }
});
