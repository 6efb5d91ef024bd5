// Saves by plan and by settings over the stored revision, through the real
// binary and read back from the files on disk: every other byte of
// data.json as stored, stale saves refused, the history of snapshots and its
// trimming, and damaged files kept aside and never overwritten.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { App } = require("./lib/harness");

const REV = /^[0-9a-f]{16}$/;
const BAD = { error: "המידע שנשלח לא תקין" };
const STALE = "הנתונים השתנו בחלון אחר";
const DAMAGED = "קובץ התוכניות פגום. הוא נשמר בצד, ואפשר לשחזר עותק קודם מהגיבוי או מההיסטוריה.";

function today() {
  const d = new Date();
  const p = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

const dataFile = (app) => path.join(app.config, "data.json");
const read = (app) => fs.readFileSync(dataFile(app), "utf8");
const rev = async (app) => (await app.api("/api/rev")).json.rev;
const history = async (app) => (await app.api("/api/history")).json;
const pieces = (app) => {
  const d = path.join(app.config, "history", "pieces");
  return fs.existsSync(d) ? fs.readdirSync(d).sort() : [];
};

// A stored document as a hand or an earlier version may have left it: spaced
// and indented, numbers beyond a double, a lone surrogate, an id written
// with an escape, a nested record and a text that both look like plan b's id.
const PLAN_A = '{ "id" : "a", "name": "דנה", "n": 1e400, "t": "\\ud83d", "areas": [ {"id": "b"} ] }';
const PLAN_B = '{"id": "\\u0062", "name": "\\"id\\":\\"b\\""}';
const PLAN_C = '{"id":"c","name":"רון"}';
const STORED = `{\n  "v": 1,\n  "students": [\n    ${PLAN_A},\n    ${PLAN_B} ,\n    ${PLAN_C}\n  ],\n  "cur": "a",\n  "set": { "school": "אלון" }\n}\n`;

test("saves by plan and by settings: each changes its part, every other byte stays, a stale one is refused", async (t) => {
  const app = await new App().start();
  try {
    fs.mkdirSync(app.config, { recursive: true });
    fs.writeFileSync(dataFile(app), STORED);
    const state = await app.api("/api/state");
    assert.equal(state.json.damaged, null);
    assert.match(state.json.rev, REV);
    assert.equal(await rev(app), state.json.rev, "/api/rev agrees with /api/state");
    let base = state.json.rev;
    let text = STORED;
    const newB = '{"id":"b","name":"בני","areas":[]}';
    // [case, route, body of the base, status, the stored text afterwards (null: as it was), answer]
    const rows = [
      ["a plan replaced in place", "/api/plan", (b) => `{"base":"${b}","plan":${newB}}`, 200, () => STORED.replace(PLAN_B, newB)],
      ["a new plan put first, the current one set", "/api/plan", (b) => ({ base: b, plan: { id: "d" }, cur: "d" }), 200,
        (s) => s.replace(PLAN_A, '{"id":"d"},' + PLAN_A).replace('"cur": "a"', '"cur": "d"')],
      ["a stale base", "/api/plan", () => ({ base: "0123456789abcdef", plan: { id: "a" } }), 409, null],
      ["the base of no data", "/api/plan", () => ({ base: "", plan: { id: "a" } }), 409, null],
      ["a delete, the current plan set", "/api/plan", (b) => ({ base: b, delete: "c", cur: "a" }), 200,
        // With the comma and white space before it.
        (s) => s.replace(` ,\n    ${PLAN_C}`, "").replace('"cur": "d"', '"cur": "a"')],
      ["a delete of a plan not stored: nothing written", "/api/plan", (b) => ({ base: b, delete: "zz" }), 200, null],
      ["the settings replaced", "/api/settings", (b) => ({ base: b, set: { school: "ברוש", logo: "" } }), 200,
        (s) => s.replace('{ "school": "אלון" }', '{"school":"ברוש","logo":""}')],
      ["a stale settings save", "/api/settings", () => ({ base: "x", set: {} }), 409, null],
      ["the bank added after the settings", "/api/bank", (b) => ({ base: b, bank: { items: [{ id: "e1", k: "str", t: "ש" }] } }), 200,
        (s) => s.replace('{"school":"ברוש","logo":""}', '{"school":"ברוש","logo":""},"bank":{"items":[{"id":"e1","k":"str","t":"ש"}]}')],
      ["the bank replaced, an entry dropped", "/api/bank", (b) => ({ base: b, bank: { items: [] }, drop: true }), 200,
        (s) => s.replace('{"items":[{"id":"e1","k":"str","t":"ש"}]}', '{"items":[]}')],
      ["a stale bank save", "/api/bank", () => ({ base: "x", bank: { items: [] } }), 409, null],
      ["a bank that is no object", "/api/bank", (b) => ({ base: b, bank: [] }), 400, null],
      ["a bank's drop that is no true or false", "/api/bank", (b) => ({ base: b, bank: {}, drop: "yes" }), 400, null],
      ["a whole save with the bank's step", (b) => `/api/data?base=${b}&step=bank`, () => '{"v":1}', 400, null],
      ["a plan without an id", "/api/plan", (b) => ({ base: b, plan: { name: "x" } }), 400, null],
      ["a plan with an empty id", "/api/plan", (b) => ({ base: b, plan: { id: "" } }), 400, null],
      ["a plan that is no object", "/api/plan", (b) => ({ base: b, plan: [1] }), 400, null],
      ["both a plan and a delete", "/api/plan", (b) => ({ base: b, plan: { id: "a" }, delete: "a" }), 400, null],
      ["no base", "/api/plan", () => ({ plan: { id: "a" } }), 400, null],
      ["a current plan that is no text", "/api/plan", (b) => ({ base: b, plan: { id: "a" }, cur: 5 }), 400, null],
      ["settings that are no object", "/api/settings", (b) => ({ base: b, set: "x" }), 400, null],
      ["a whole save over a stale base", "/api/data?base=0123456789abcdef&step=restore", () => '{"v":1}', 409, null],
      ["a whole save with an unknown step", (b) => `/api/data?base=${b}&step=typing`, () => '{"v":1}', 400, null],
    ];
    for (const [name, route, body, status, after] of rows) {
      await t.test(name, async () => {
        const before = fs.statSync(dataFile(app)).mtimeMs;
        const r = await app.api(typeof route === "function" ? route(base) : route, body(base));
        assert.equal(r.status, status, r.body);
        if (status === 200) {
          assert.match(r.json.rev, REV);
          if (after) assert.notEqual(r.json.rev, base);
          else assert.equal(r.json.rev, base, "nothing changed: the same revision");
          base = r.json.rev;
        } else if (status === 409) {
          assert.deepEqual(r.json, { error: STALE, rev: base });
        } else {
          assert.deepEqual(r.json, BAD);
        }
        if (after) text = after(text);
        assert.equal(read(app), text);
        if (!after) assert.equal(fs.statSync(dataFile(app)).mtimeMs, before, "data.json was not written");
        assert.equal(await rev(app), base);
      });
    }
    await t.test("a change made by another program gives another revision", async () => {
      fs.writeFileSync(dataFile(app), text.replace("ברוש", "אורן"));
      const now = await rev(app);
      assert.notEqual(now, base);
      const r = await app.api("/api/plan", { base, plan: { id: "a" } });
      assert.deepEqual([r.status, r.json], [409, { error: STALE, rev: now }]);
    });
    await t.test("a whole save: over the current base with a step, or without a base as ever", async () => {
      const now = await rev(app);
      const r = await app.api(`/api/data?base=${now}&step=restore`, '{"v":1,"students":[]}');
      assert.match(r.json.rev, REV);
      assert.equal(read(app), '{"v":1,"students":[]}');
      const u = await app.api("/api/data", '{"v":1,"students":[{"id":"q"}]}');
      assert.match(u.json.rev, REV);
      assert.equal(await rev(app), u.json.rev);
    });
  } finally {
    await app.stop();
  }
});

test("the first plan save with no data makes the document and the day's backup", async () => {
  const app = await new App().start();
  try {
    const r = await app.api("/api/plan", { base: "", plan: { id: "a", name: "דנה" }, cur: "a" });
    assert.match(r.json.rev, REV);
    const made = '{"v":1,"students":[{"id":"a","name":"דנה"}],"cur":"a"}';
    assert.equal(read(app), made);
    assert.equal(fs.readFileSync(path.join(app.config, "backups", `data-${today()}.json`), "utf8"), made);
    const s = await app.api("/api/settings", { base: r.json.rev, set: { school: "x" } });
    assert.equal(read(app), '{"v":1,"students":[{"id":"a","name":"דנה"}],"cur":"a","set":{"school":"x"}}');
    assert.equal((await app.api("/api/state")).json.rev, s.json.rev);
    const list = (await app.api("/api/backups")).json;
    assert.equal(list[0].day, today());
    assert.match(list[0].at, new RegExp(`^${today()}T\\d\\d:\\d\\d:\\d\\d$`));
  } finally {
    await app.stop();
  }
});

test("the history: a snapshot before each step, rebuilt whole, each plan stored once", async (t) => {
  const app = await new App().start();
  try {
    const plans = ["a", "b", "c"].map((id) => ({ id, name: id, notes: id.repeat(3000) }));
    const doc = { v: 1, students: plans, cur: "a", set: { school: "אלון", logo: "x".repeat(5000) } };
    let base = (await app.api("/api/data", JSON.stringify(doc))).json.rev;
    const steps = [];
    const step = async (name, route, body, want) => {
      const r = await app.api(route, body(base));
      assert.equal(r.status, 200, r.body);
      base = r.json.rev;
      steps.push([name, want]);
    };
    // The first plan save takes a snapshot (there is none yet); one right after it does not.
    const a2 = { ...plans[0], name: "a2" };
    await step("typing", "/api/plan", (b) => ({ base: b, plan: a2 }), doc);
    const afterTyping = { ...doc, students: [a2, plans[1], plans[2]] };
    await app.api("/api/plan", { base, plan: { ...a2, name: "a3" } }).then((r) => { base = r.json.rev; });
    const a3 = { ...a2, name: "a3" };
    const beforeDelete = { ...doc, students: [a3, plans[1], plans[2]] };
    await step("delete", "/api/plan", (b) => ({ base: b, delete: "b", cur: "a" }), beforeDelete);
    const afterDelete = { ...doc, students: [a3, plans[2]] };
    await step("settings", "/api/settings", (b) => ({ base: b, set: { school: "ברוש" } }), afterDelete);
    const afterSettings = { ...afterDelete, set: { school: "ברוש" } };
    // Keeping a phrase is like typing (no snapshot this soon); dropping one takes a snapshot.
    const bank = { items: [{ id: "e1", k: "goal", t: "{שם} [יקרא|תקרא]" }] };
    await app.api("/api/bank", { base, bank }).then((r) => { base = r.json.rev; });
    const withBank = { ...afterSettings, bank };
    await step("bank", "/api/bank", (b) => ({ base: b, bank: { items: [] }, drop: true }), withBank);
    const afterBank = { ...withBank, bank: { items: [] } };
    await step("restore", "/api/data?base=BASE&step=restore".replace("BASE", base), () => JSON.stringify(doc), afterBank);

    const list = await history(app);
    assert.deepEqual(list.map((h) => [h.step, h.plans]), [["restore", 2], ["bank", 2], ["settings", 2], ["delete", 3], ["typing", 3]]);
    const day = today();
    for (const h of list) {
      assert.match(h.id, /^\d{13}$/);
      assert.ok(h.at.startsWith(day + "T"), h.at);
    }
    for (const [i, h] of list.entries()) {
      await t.test(`${h.step} rebuilds the data as it stood before`, async () => {
        const r = await app.api("/api/historyread", { id: h.id });
        assert.equal(r.status, 200);
        assert.deepEqual(r.json, steps[steps.length - 1 - i][1]);
      });
    }
    // Plans a, b, c and a3 (a2 was never in a snapshot) and the settings with
    // the logo, each stored once; small settings and banks stay in the snapshot's list.
    assert.equal(pieces(app).length, 5, pieces(app).join(" "));
    for (const [id, want] of [["123", 400], ["../x", 400], ["0000000000001", 400]]) {
      const r = await app.api("/api/historyread", { id });
      assert.deepEqual([r.status, r.json], [want, { error: "לא נמצא" }]);
    }
    // A typing snapshot is due again ten minutes after the newest.
    const hist = path.join(app.config, "history");
    const newest = list[0].id;
    const older = String(Number(newest) - 11 * 60 * 1000).padStart(13, "0");
    for (const h of list) fs.renameSync(path.join(hist, h.id + ".json"), path.join(hist, String(Number(h.id) - 11 * 60 * 1000).padStart(13, "0") + ".json"));
    assert.equal((await history(app))[0].id, older);
    await app.api("/api/plan", { base, plan: { id: "e" } }).then((r) => { base = r.json.rev; });
    const again = await history(app);
    assert.equal(again.length, 6);
    assert.equal(again[0].step, "typing");
    assert.deepEqual((await app.api("/api/historyread", { id: again[0].id })).json, doc);
  } finally {
    await app.stop();
  }
});

test("trimming: the newest 50 and the newest of each of 40 days stay, and only their pieces", async () => {
  const app = await new App().start();
  try {
    const hist = path.join(app.config, "history");
    fs.mkdirSync(path.join(hist, "pieces"), { recursive: true });
    const DAY = 24 * 3600 * 1000;
    const now = Date.now();
    // Four a day for 60 days, each naming a piece of its own.
    const planted = [];
    for (let d = 60; d >= 1; d--) {
      for (let k = 0; k < 4; k++) {
        const ms = now - d * DAY + k * 3600 * 1000 - 12 * 3600 * 1000;
        const piece = ms.toString(16).padStart(32, "0");
        fs.writeFileSync(path.join(hist, "pieces", piece + ".json"), `{"id":"p${ms}"}`);
        fs.writeFileSync(path.join(hist, String(ms).padStart(13, "0") + ".json"),
          JSON.stringify({ at: "x", step: "typing", plans: 1, members: [{ k: "students", plans: [piece] }] }));
        planted.push(ms);
      }
    }
    fs.writeFileSync(path.join(hist, "pieces", "f".repeat(32) + ".json"), "{}"); // named by none
    await app.api("/api/data", '{"v":1,"students":[]}');
    const base = await rev(app);
    await app.api("/api/settings", { base, set: {} }); // a snapshot, then trimming
    const list = await history(app);
    const localDay = (ms) => { const d = new Date(ms); return `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`; };
    const all = [...planted, Number(list[0].id)];
    const keep = new Set(all.slice(-50));
    const days = new Set();
    const lastDays = new Set(Array.from({ length: 40 }, (_, i) => localDay(now - i * DAY)));
    for (const ms of [...all].reverse()) {
      const d = localDay(ms);
      if (lastDays.has(d) && !days.has(d)) { days.add(d); keep.add(ms); }
    }
    assert.deepEqual(list.map((h) => Number(h.id)), [...keep].sort((a, b) => b - a));
    assert.ok(list.length > 70 && list.length < 80, `${list.length} of ${all.length} kept`);
    const named = new Set(list.slice(1).map((h) => Number(h.id).toString(16).padStart(32, "0") + ".json"));
    const left = pieces(app);
    for (const p of named) assert.ok(left.includes(p), `the piece of a kept snapshot stays: ${p}`);
    assert.equal(left.length, named.size, "the pieces of trimmed snapshots, and the one named by none, went");
    for (const h of list.slice(1, 4)) {
      const r = await app.api("/api/historyread", { id: h.id });
      assert.deepEqual(r.json, { students: [{ id: "p" + Number(h.id) }] });
    }
  } finally {
    await app.stop();
  }
});

test("a damaged data.json is kept aside once, never overwritten, and no save but a restore replaces it", async (t) => {
  const rows = [
    ["cut short", '{"v":1,"students":[{"id":"a","name":"דנה"'],
    ["not JSON", "this is not JSON at all"],
    ["text after the value", '{"v":1,"students":[]} trailing'],
    ["empty", ""],
  ];
  for (const [name, bytes] of rows) {
    await t.test(name, async () => {
      const app = await new App().start();
      try {
        fs.mkdirSync(app.config, { recursive: true });
        fs.writeFileSync(dataFile(app), bytes);
        const st = (await app.api("/api/state")).json;
        assert.equal(st.data, null);
        assert.match(st.rev, REV);
        assert.match(st.damaged.kept, /^data-damaged-\d{4}-\d\d-\d\d-\d{6}\.json$/);
        assert.match(st.damaged.at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/);
        const kept = path.join(app.config, st.damaged.kept);
        assert.equal(fs.readFileSync(kept, "utf8"), bytes);
        const again = (await app.api("/api/state")).json;
        assert.deepEqual(again.damaged, st.damaged, "kept once");
        const refusals = [
          ["/api/plan", { base: st.rev, plan: { id: "x" } }],
          ["/api/plan", { base: st.rev, delete: "a" }],
          ["/api/settings", { base: st.rev, set: {} }],
          [`/api/data?base=${st.rev}`, '{"v":1,"students":[]}'],
        ];
        for (const [route, body] of refusals) {
          const r = await app.api(route, body);
          assert.deepEqual([r.status, r.json], [409, { error: DAMAGED, rev: st.rev }], route);
        }
        assert.equal(read(app), bytes, "the damaged file is still there as it was");
        const r = await app.api(`/api/data?base=${st.rev}&step=history`, '{"v":1,"students":[{"id":"b"}]}');
        assert.match(r.json.rev, REV);
        assert.equal(read(app), '{"v":1,"students":[{"id":"b"}]}');
        assert.equal((await app.api("/api/state")).json.damaged, null);
        // Damaged again, with other bytes: kept under a name of its own,
        // even by a save without a base.
        fs.writeFileSync(dataFile(app), bytes + "x");
        assert.match((await app.api("/api/data", '{"v":1}')).json.rev, REV);
        const keptAll = fs.readdirSync(app.config).filter((n) => n.startsWith("data-damaged-")).sort();
        assert.equal(keptAll.length, 2);
        assert.deepEqual(keptAll.map((n) => fs.readFileSync(path.join(app.config, n), "utf8")).sort(), [bytes, bytes + "x"].sort());
        assert.equal(fs.readFileSync(kept, "utf8"), bytes, "the first kept file was never overwritten");
      } finally {
        await app.stop();
      }
    });
  }
  await t.test("a byte-order mark is no damage: it loads, and a plan save keeps every other byte", async () => {
    const app = await new App().start();
    try {
      fs.mkdirSync(app.config, { recursive: true });
      const stored = '\ufeff{"v":1,"students":[{"id":"a"}, {"id":"b"}]}';
      fs.writeFileSync(dataFile(app), stored);
      const st = (await app.api("/api/state")).json;
      assert.deepEqual([st.damaged, st.data], [null, { v: 1, students: [{ id: "a" }, { id: "b" }] }]);
      const r = await app.api("/api/plan", { base: st.rev, plan: { id: "b", n: 2 } });
      assert.match(r.json.rev, REV);
      assert.equal(read(app), '\ufeff{"v":1,"students":[{"id":"a"}, {"id":"b","n":2}]}');
      assert.deepEqual(fs.readdirSync(app.config).filter((n) => n.includes("damaged")), []);
    } finally {
      await app.stop();
    }
  });
  await t.test("a stored value that is no object loads as ever, and goes aside at the first plan save", async () => {
    const app = await new App().start();
    try {
      fs.mkdirSync(app.config, { recursive: true });
      fs.writeFileSync(dataFile(app), "[1, 2]");
      const st = (await app.api("/api/state")).json;
      assert.deepEqual([st.damaged, st.data], [null, [1, 2]]);
      await app.api("/api/plan", { base: st.rev, plan: { id: "a" } });
      assert.equal(read(app), '{"v":1,"students":[{"id":"a"}]}');
      const kept = fs.readdirSync(app.config).filter((n) => n.startsWith("data-damaged-"));
      assert.equal(kept.length, 1);
      assert.equal(fs.readFileSync(path.join(app.config, kept[0]), "utf8"), "[1, 2]");
    } finally {
      await app.stop();
    }
  });
});

test("a damaged prefs.json: kept aside, what can be read of it kept, the terms not asked again", async (t) => {
  const rows = [
    ["cut short", '{\n "accepted": true,\n "seen": {\n  "7": true,\n  "a": tr', { accepted: true, seen: { 7: true } }, true],
    ["a byte-order mark", '\ufeff{\n "accepted": true\n}', { accepted: true }, false],
    ["not JSON", "\u0000\u0001 garbage", { accepted: false }, true],
    ["no object", "[true]", { accepted: false }, true],
  ];
  for (const [name, bytes, prefs, damaged] of rows) {
    await t.test(name, async () => {
      const app = await new App().start();
      try {
        const file = path.join(app.config, "prefs.json");
        fs.mkdirSync(app.config, { recursive: true });
        fs.writeFileSync(file, bytes);
        assert.deepEqual((await app.api("/api/state")).json.prefs, prefs);
        assert.deepEqual((await app.api("/api/state")).json.prefs, prefs, "the same the second time");
        const kept = fs.readdirSync(app.config).filter((n) => n.startsWith("prefs-damaged-"));
        if (damaged) {
          assert.equal(kept.length, 1, "kept once");
          assert.equal(fs.readFileSync(path.join(app.config, kept[0]), "utf8"), bytes);
          assert.deepEqual(JSON.parse(fs.readFileSync(file, "utf8")), prefs, "prefs.json is whole again");
        } else {
          assert.deepEqual(kept, []);
          assert.equal(fs.readFileSync(file, "utf8"), bytes);
        }
        await app.api("/api/adseen", { id: "n" });
        assert.deepEqual((await app.api("/api/state")).json.prefs, { ...prefs, seen: { ...(prefs.seen || {}), n: true } });
      } finally {
        await app.stop();
      }
    });
  }
});
