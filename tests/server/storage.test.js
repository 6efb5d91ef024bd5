// Storage of the real binary, read back from the files on disk: the plan
// data and its daily backups, the preferences, files for the user, hostile
// bodies and faults.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { isDeepStrictEqual } = require("util");
const { App, WINE, sleep, waitFor } = require("./lib/harness");

const REV = /^[0-9a-f]{16}$/;

function today() {
  const d = new Date();
  const p = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

let app;
test.before(async () => { app = await new App().start(); });
test.after(async () => { await app.stop(); });

const backups = () => path.join(app.config, "backups");

test("state before any save", async () => {
  const r = await app.api("/api/state");
  assert.equal(r.status, 200);
  assert.deepEqual(r.json, {
    prefs: { accepted: false }, draft: null, data: null, rev: "", damaged: null,
    folder: "Pravik", version: "1.1.1", docs: app.docs,
  });
  assert.ok(fs.statSync(app.docs).isDirectory(), "the output folder is made");
});

test("saves: byte for byte, the first of the day makes the backup, later ones leave it", async () => {
  const first = '{ "v": 1, "students": [ ], "n": 1.50, "s": "\\u003c" }';
  assert.match((await app.api("/api/data", first + "  trailing words")).json.rev, REV);
  assert.equal(fs.readFileSync(path.join(app.config, "data.json"), "utf8"), first);
  const day = path.join(backups(), `data-${today()}.json`);
  assert.equal(fs.readFileSync(day, "utf8"), first);
  await app.api("/api/data", '{"v":1,"second":true}');
  assert.equal(fs.readFileSync(path.join(app.config, "data.json"), "utf8"), '{"v":1,"second":true}');
  assert.equal(fs.readFileSync(day, "utf8"), first, "the day's backup keeps the first save");
  const st = await app.api("/api/state");
  assert.deepEqual(st.json.data, { v: 1, second: true });
  assert.deepEqual(fs.readdirSync(app.config).filter((n) => n.endsWith(".tmp")), [], "no temporary file is left");
});

test("draft and accept", async () => {
  await app.api("/api/draft", "[1, 2]");
  await app.api("/api/accept", "ignored");
  const st = await app.api("/api/state");
  assert.deepEqual(st.json.draft, [1, 2]);
  assert.deepEqual(st.json.prefs, { accepted: true });
  assert.equal(fs.readFileSync(path.join(app.config, "prefs.json"), "utf8"), '{\n "accepted": true\n}');
});

test("backups: 40 kept, newest first, odd names", async () => {
  fs.rmSync(backups(), { recursive: true, force: true });
  fs.mkdirSync(backups(), { recursive: true });
  for (let i = 1; i <= 40; i++) fs.writeFileSync(path.join(backups(), `data-2020-01-${String(i).padStart(2, "0")}.json`), `{"i":${i}}`);
  await app.api("/api/data", '{"v":1}');
  let names = fs.readdirSync(backups()).sort();
  assert.equal(names.length, 40);
  assert.equal(names[0], "data-2020-01-02.json", "the oldest went");
  assert.equal(names[39], `data-${today()}.json`);

  // A name beginning with data- counts for trimming; only .json names are listed.
  fs.writeFileSync(path.join(backups(), "data-x.json"), "{}");
  fs.writeFileSync(path.join(backups(), "data-notes.txt"), "x");
  fs.writeFileSync(path.join(backups(), "other.json"), "{}");
  fs.rmSync(path.join(backups(), `data-${today()}.json`));
  await app.api("/api/data", '{"v":2}');
  names = fs.readdirSync(backups()).sort();
  assert.equal(names.filter((n) => n.startsWith("data-")).length, 40);
  assert.ok(!names.includes("data-2020-01-02.json") && !names.includes("data-2020-01-03.json"));
  const list = (await app.api("/api/backups")).json.map(({ day, size }) => ({ day, size }));
  assert.deepEqual(list.slice(0, 2), [{ day: "x", size: 2 }, { day: today(), size: 7 }]);
  assert.equal(list.length, 39);
  assert.equal(list[2].day, "2020-01-40");
  assert.equal(list.at(-1).day, "2020-01-04");
});

test("reading a backup", async (t) => {
  fs.writeFileSync(path.join(backups(), "data-2024-01-01.json"), ' {"a": [1, 2], "b": "x y"} ');
  fs.writeFileSync(path.join(backups(), "data-2024-01-02.json"), '{"a": ');
  const rows = [
    ["a good day", { day: "2024-01-01" }, 200, { a: [1, 2], b: "x y" }],
    ["no leading zeros", { day: "2024-1-1" }, 400, { error: "לא נמצא" }],
    ["broken JSON in the file", { day: "2024-01-02" }, 400, { error: "לא נמצא" }],
    ["no such day", { day: "2024-01-03" }, 400, { error: "לא נמצא" }],
    ["a path in the day", { day: "../../x" }, 400, { error: "לא נמצא" }],
    ["day not a text", { day: 20240101 }, 400, { error: "לא נמצא" }],
    ["no body", undefined, 400, { error: "לא נמצא" }],
  ];
  for (const [name, body, status, want] of rows) {
    await t.test(name, async () => {
      const r = await app.api("/api/backupread", body);
      assert.equal(r.status, status);
      assert.deepEqual(r.json, want);
    });
  }
  const good = await app.api("/api/backupread", { day: "2024-01-01" });
  assert.equal(good.body, '{"a":[1,2],"b":"x y"}\n', "written compactly");
});

test("files for the user: backup file and CSV", async () => {
  const data = '{"v": 1,\n "students": [{"name": "דנה"}]}';
  const r1 = await app.api("/api/backupfile", `{"name": " גיבוי: תח״י* ", "data": ${data}}`);
  assert.equal(r1.status, 200);
  assert.equal(r1.json.path, path.join(app.docs, "גיבוי תח״י.pravik"));
  assert.equal(fs.readFileSync(r1.json.path, "utf8"), data, "exactly as it stood in the request");
  const r2 = await app.api("/api/backupfile", { name: "גיבוי: תח״י", data: 1 });
  assert.equal(r2.json.path, path.join(app.docs, "גיבוי תח״י (2).pravik"));
  const r3 = await app.api("/api/backupfile", { name: "***" });
  assert.equal(r3.json.path, path.join(app.docs, "Pravik.pravik"));
  assert.equal(fs.readFileSync(r3.json.path, "utf8"), "", "no data: an empty file");

  const c = await app.api("/api/csv", { name: "רשימה", text: "שם,כיתה\nדנה,ד׳" });
  const bytes = fs.readFileSync(c.json.path);
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.equal(bytes.subarray(3).toString("utf8"), "שם,כיתה\nדנה,ד׳");
  assert.deepEqual((await app.api("/api/csv", { name: "x", text: 5 })).json, { error: "המידע שנשלח לא תקין" });
});

test("dismissed announcements", async () => {
  const prefs = () => fs.readFileSync(path.join(app.config, "prefs.json"), "utf8");
  await app.api("/api/adseen", { id: "7" });
  await app.api("/api/adseen", { id: "a" });
  fs.writeFileSync(path.join(app.config, "prefs.json"), prefs() + " "); // mark: a save rewrites it
  const r = await app.api("/api/adseen", { id: "א".repeat(40) }); // 80 bytes: not kept
  assert.deepEqual(r.json, { ok: true });
  assert.equal(prefs(), '{\n "accepted": true,\n "seen": {\n  "7": true,\n  "a": true\n }\n}');
  assert.deepEqual((await app.api("/api/adseen", { id: ["7"] })).json, { error: "המידע שנשלח לא תקין" });
});

test("50 parallel accepts and dismissals lose nothing", async () => {
  const home = await new App().start();
  try {
    const reqs = [];
    for (let i = 0; i < 50; i++) {
      reqs.push(home.api("/api/adseen", { id: `ad-${i}` }));
      if (i % 10 === 0) reqs.push(home.api("/api/accept"));
    }
    const answers = await Promise.all(reqs);
    assert.ok(answers.every((a) => a.json && a.json.ok));
    const p = JSON.parse(fs.readFileSync(path.join(home.config, "prefs.json"), "utf8"));
    assert.equal(p.accepted, true);
    assert.equal(Object.keys(p.seen).length, 50);
  } finally {
    await home.stop();
  }
});

test("large saves, checked while their bytes go to disk: a value with text after it, a cut one", async (t) => {
  const file = path.join(app.config, "data.json");
  const big = JSON.stringify({ v: 1, pad: "ב".repeat(200000) }); // past the size where the check runs alongside
  const rows = [
    ["text after the value: the value alone is kept", big + " and more", null, big],
    ["a cut document: nothing is written", big.slice(0, -2), { error: "המידע שנשלח לא תקין" }, big],
    ["a whole value", big.replace("ב", "א"), null, big.replace("ב", "א")],
  ];
  for (const [name, body, answer, stored] of rows) {
    await t.test(name, async () => {
      const r = await app.api("/api/data", body);
      if (answer) assert.deepEqual(r.json, answer);
      else assert.match(r.json.rev, REV);
      assert.equal(fs.readFileSync(file, "utf8"), stored);
      assert.deepEqual(fs.readdirSync(app.config).filter((n) => n.endsWith(".tmp")), []);
    });
  }
});

test("twelve drafts at once: draft.json is one of them whole and no temporary file is left", async () => {
  const home = await new App().start();
  try {
    for (let round = 0; round < 5; round++) {
      // Distinct letters and lengths: any mix of two bodies is none of them.
      const bodies = Array.from({ length: 12 }, (_, i) =>
        JSON.stringify({ round, i, pad: String.fromCharCode(97 + i).repeat(40000 + 7919 * i) }));
      const answers = await Promise.all(bodies.map((b) => home.api("/api/draft", b)));
      answers.forEach((a, i) => assert.deepEqual(a.json, { ok: true }, `round ${round}, draft ${i}: ${a.body}`));
      const text = fs.readFileSync(path.join(home.config, "draft.json"), "utf8");
      assert.ok(bodies.includes(text), `round ${round}: draft.json (${text.length} bytes) is one of the drafts sent`);
      assert.deepEqual(fs.readdirSync(home.config), ["draft.json"], `round ${round}: nothing but the draft`);
    }
  } finally {
    await home.stop();
  }
});

test("hostile bodies get the decoder's message and nothing is written", async (t) => {
  const before = fs.readFileSync(path.join(app.config, "data.json"), "utf8");
  const rows = [
    ["nesting 100,000 deep", "[".repeat(100000) + "]".repeat(100000), true],
    ["nesting 100,000 deep, unclosed", "[".repeat(100000), false],
    ["invalid UTF-8", Buffer.from([0x22, 0xff, 0xfe, 0x22]), false],
    // A text cut inside a surrogate pair in the page comes as a lone escape.
    ["lone surrogate escapes are valid JSON", '["\\ud83d", "\\ude00x", "\\ud83d\\ude00"]', true],
    ["a truncated document", '{"v":1,"students":[{"name":"x"', false],
    ["control character in a string", '"a\u0001b"', false],
    ["empty", "", false],
    ["white space only", "   ", false],
  ];
  for (const [name, body, valid] of rows) {
    await t.test(name, async () => {
      const r = await app.api("/api/draft", body);
      if (valid) assert.deepEqual(r.json, { ok: true });
      else assert.deepEqual(r.json, { error: "המידע שנשלח לא תקין" });
      if (!valid) {
        const d = await app.api("/api/data", body);
        assert.deepEqual(d.json, { error: "המידע שנשלח לא תקין" });
        assert.equal(fs.readFileSync(path.join(app.config, "data.json"), "utf8"), before);
      }
    });
  }
  const big = Buffer.alloc(41943041, 0x20);
  big.write("[1]", 0);
  assert.deepEqual((await app.api("/api/data", big)).json, { error: "המידע שנשלח לא תקין" });
  assert.equal(fs.readFileSync(path.join(app.config, "data.json"), "utf8"), before);
});

test("a configuration folder that cannot be written: every save fails in Hebrew, the log has why, data.json stays", async (t) => {
  const before = fs.readFileSync(path.join(app.config, "data.json"), "utf8");
  // A file where the folder must be makes every write fail, even as root.
  const aside = app.config + ".aside";
  fs.renameSync(app.config, aside);
  fs.writeFileSync(app.config, "not a folder");
  const rows = [
    ["/api/data", '{"v":1,"lost":true}'],
    ["/api/draft", '{"v":1}'],
    ["/api/accept", undefined],
    ["/api/adseen", { id: "q" }],
  ];
  try {
    for (const [route, body] of rows) {
      await t.test(route, async () => {
        const r = await app.api(route, body);
        assert.equal(r.status, 400);
        assert.deepEqual(r.json, { error: "השמירה לא הצליחה" }, "no path, no English");
        const line = `pravik: ${route}: mkdir ${app.native(app.config)}: not a directory\n`;
        await waitFor(() => app.stderr.includes(line), 2000).catch(() => assert.fail(`no "${line}" in: ${app.stderr}`));
      });
    }
  } finally {
    fs.rmSync(app.config);
    fs.renameSync(aside, app.config);
  }
  assert.equal(fs.readFileSync(path.join(app.config, "data.json"), "utf8"), before);
});

test("a save whose rename fails reports it and leaves no temporary file", async () => {
  // A folder in the way of prefs.json: the bytes are written, the rename fails.
  const prefs = path.join(app.config, "prefs.json");
  const kept = fs.readFileSync(prefs);
  fs.rmSync(prefs);
  fs.mkdirSync(prefs);
  try {
    const a = await app.api("/api/adseen", { id: "z" });
    assert.equal(a.status, 400);
    assert.deepEqual(a.json, { error: "השמירה לא הצליחה" });
    const line = /pravik: \/api\/adseen: rename (\S+) (\S+): is a directory\n/;
    const m = await waitFor(() => line.exec(app.stderr), 2000).catch(() => assert.fail(app.stderr));
    const P = WINE ? path.win32 : path;  // the program's own paths
    assert.equal(P.dirname(m[1]), app.native(app.config));
    assert.match(P.basename(m[1]), /^prefs\.json\.[0-9a-f]{16}\.tmp$/, "a temporary name of this write's own");
    assert.equal(m[2], app.native(prefs));
    assert.deepEqual(fs.readdirSync(app.config).filter((n) => n.endsWith(".tmp")), []);
  } finally {
    fs.rmdirSync(prefs);
    fs.writeFileSync(prefs, kept);
  }
});

test("an output folder that cannot be used: every file save fails with its message", async (t) => {
  fs.rmSync(app.docs, { recursive: true, force: true });
  fs.writeFileSync(app.docs, "not a folder");
  const rows = [
    ["/api/csv", { name: "x", text: "y" }, "השמירה לא הצליחה"],
    ["/api/backupfile", { name: "x", data: { v: 1 } }, "השמירה לא הצליחה"],
    ["/api/docx", { name: "x", doc: { blocks: [] } }, "שמירת קובץ ה-Word לא הצליחה"],
    ["/api/pdf", { name: "x", data: {} }, "שמירת ה-PDF לא הצליחה. אפשר להשתמש ב\"הדפסה\" ולבחור שם \"Microsoft Print to PDF\"."],
  ];
  try {
    for (const [route, body, error] of rows) {
      await t.test(route, async () => {
        const r = await app.api(route, body);
        assert.equal(r.status, 400);
        assert.deepEqual(r.json, { error });
      });
    }
  } finally {
    fs.rmSync(app.docs);
  }
});

test("/kit without a job or with a made-up one", async (t) => {
  for (const q of ["", "?job=", "?job=0123456789abcdef0123", "?auto=1"]) {
    await t.test(q || "no query", async () => {
      const r = await app.req({ path: "/kit" + q });
      assert.equal(r.status, 404);
      assert.equal(r.body, "החלון הזה כבר לא פעיל. אפשר לפתוח אותו שוב מהתוכנה.\n");
    });
  }
});

test("killed at random moments during saves by plan, by settings and whole, and their snapshots: data.json is always one whole state, every snapshot whole", { timeout: 900000 }, async () => {
  const home = fs.mkdtempSync(path.join(require("os").tmpdir(), "pravik-crash-"));
  const cfg = path.join(home, ".config", "TorvanePravik");
  const file = path.join(cfg, "data.json");
  const plan = (id, k) => ({ id, name: `${id} ${k}`, notes: String.fromCharCode(0x5d0 + (k % 27)).repeat(20000 + (k % 7) * 1000) });
  const whole = (k) => ({ v: 1, students: ["p0", "p1", "p2", "p3", "p4", "p5"].map((id, i) => plan(id, k + i)), cur: "p0", set: { school: `s${k}`, logo: "x".repeat(3000) } });
  // Each step gives the request and the state it leads to from `s`.
  const steps = [
    (s, k) => { const p = plan(`p${k % 6}`, k); return [["/api/plan", { plan: p }], { ...s, students: s.students.some((q) => q.id === p.id) ? s.students.map((q) => (q.id === p.id ? p : q)) : [...s.students, p] }]; },
    (s, k) => { const d = whole(k); return [[`/api/data?step=restore`, JSON.stringify(d)], d]; },
    (s) => [["/api/plan", { delete: "p5", cur: "p0" }], { ...s, students: s.students.filter((q) => q.id !== "p5"), cur: "p0" }],
    (s, k) => { const set = { school: `t${k}` }; return [["/api/settings", { set }], { ...s, set }]; },
  ];
  const send = (a, [route, body], base) => {
    if (typeof body === "string") return a.api(route + `&base=${base}`, body);
    return a.api(route, { base, ...body });
  };
  let confirmed = null; // the state of the last answered save
  let pending = null;   // the state of the save under way when the kill came
  let kills = 0, inFlight = 0, snapshotsSeen = 0;
  const refusals = [];
  let k = 0;
  try {
    for (let i = 0; i < 200; i++) {
      const a = await new App({ home }).start();
      // What the kill left: the state before the save under way, or after it.
      if (fs.existsSync(file)) {
        const now = JSON.parse(fs.readFileSync(file, "utf8"));
        const ok = [confirmed, pending].some((s) => s && isDeepStrictEqual(s, now));
        assert.ok(ok, `after kill ${kills}: data.json is the state before or after the save under way`);
        confirmed = now;
      }
      // Every snapshot the history lists reads back whole (all of them now and then).
      const list = (await a.api("/api/history")).json;
      snapshotsSeen = Math.max(snapshotsSeen, list.length);
      for (const h of i % 25 === 0 ? list : list.slice(0, 3)) {
        const r = await a.api("/api/historyread", { id: h.id });
        assert.equal(r.status, 200, `after kill ${kills}: snapshot ${h.id} (${h.step}) reads back`);
        assert.equal(r.json.students.length, h.plans);
      }
      let base = (await a.api("/api/rev")).json.rev;
      let stop = false;
      const one = async () => {
        const [req, next] = confirmed ? steps[k % steps.length](confirmed, k) : steps[1](null, k);
        k++;
        pending = next;
        const r = await send(a, req, base);
        if (r.status !== 200 || !r.json || !r.json.rev) {
          // A refusal in words is a fault; a cut answer is the kill.
          if (r.json && r.json.error) refusals.push(`${req[0]}: ${r.status} ${r.body}`);
          throw new Error("no answer");
        }
        base = r.json.rev;
        confirmed = next;
        pending = null;
      };
      // One save answered first, so the kill always falls among saves under way.
      await one();
      const stream = (async () => {
        while (!stop) {
          try { await one(); } catch (e) { return; }
        }
      })();
      await sleep(5 + Math.random() * 40);
      if (pending) inFlight++;
      a.proc.kill("SIGKILL");
      kills++;
      await a.exited;
      stop = true;
      await stream;
    }
    assert.deepEqual(refusals, [], "no save was refused");
    // The kills fell among saves under way: a save was sent and not yet
    // answered at nearly every kill (how many were answered between kills
    // depends on the build's speed: the sanitizer's, or under Wine).
    assert.ok(inFlight >= kills * 0.9, `saves were under way at ${inFlight} of ${kills} kills`);
    assert.ok(snapshotsSeen >= 50, `snapshots were written and trimmed (${snapshotsSeen} at most)`);
    // A kill between a snapshot and its trimming leaves one more each time;
    // the next snapshot of a run that goes on trims them all.
    const last = await new App({ home }).start();
    try {
      const r = await last.api("/api/settings", { base: (await last.api("/api/rev")).json.rev, set: { school: "end" } });
      assert.equal(r.status, 200, r.body);
    } finally {
      await last.stop();
    }
    const names = fs.readdirSync(path.join(cfg, "history"));
    assert.ok(names.filter((n) => /^\d{13}\.json$/.test(n)).length <= 50, "trimmed to the newest 50 (all of today)");
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});
