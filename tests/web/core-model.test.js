// The plan data model: record builders, the normaliser and small helpers.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("path");

const SRC = process.env.PRAVIK_SOURCE_DIR || path.join(__dirname, "..", "..");
const Core = require(path.join(SRC, "web", "core.js"));

const KEYS = {
  doc: ["v", "students", "cur", "set", "bank"],
  student: ["id", "name", "g", "grade", "school", "year", "from", "to", "date", "writer", "notes",
    "idn", "birth", "cmK", "cmDate", "cmDec", "hours", "meetDate", "meetWho", "nextDate", "cNotes", "cRecs", "acc", "staff", "areas", "ts",
    "reviews", "prev"],
  staff: ["id", "role", "label", "name"],
  area: ["id", "d", "str", "dif", "ostr", "odif", "raw", "base", "baseAuto", "goalI", "goal", "goalAuto", "objs", "summary"],
  obj: ["id", "lib", "t", "m", "when", "meth", "status", "log", "eval"],
  entry: ["id", "date", "value", "num", "note"],
  review: ["id", "kind", "date", "people", "parents", "summary", "decisions"],
  set: ["school", "writer", "year", "wide", "tpl", "title", "logo", "theme"],
};

// A messy document that touches every rule at least once.
function messy() {
  return {
    v: 7,
    junk: true,
    cur: "nobody",
    students: [
      "not a record",
      {
        id: "p2", name: 42, g: "M", grade: "ד׳", from: "", to: "2026-06-30", ts: "123", extra: 1,
        staff: [{ role: "zz" }, { role: "kl", label: "קלינאית", name: "רונית" }, 5],
        areas: [
          { d: "nope", str: [0, 5, 9, -1, "2", 1.5], dif: [7, 99], goalI: "2", baseAuto: 0, goalAuto: false,
            objs: [{ lib: "o1", t: 3, meth: { a: "x", b: 1, c: null } }, null] },
          { d: "word", str: [1, 2], goalI: 9 },
        ],
      },
    ],
    set: { wide: "false", tpl: "INT", logo: "data:image/gif;base64,AAAA", title: "x".repeat(70) },
  };
}

function today() {
  const d = new Date();
  return d.getFullYear() + "-" + String(d.getMonth() + 1).padStart(2, "0") + "-" + String(d.getDate()).padStart(2, "0");
}

test("non-objects and an empty object normalise to the blank document", () => {
  const b = Core.blank();
  assert.deepEqual(b, {
    v: 1, students: [], cur: "",
    set: { school: "", writer: "", year: "", wide: true, tpl: "std", title: "", logo: "", theme: "" },
    bank: { items: [] },
  });
  for (const v of [null, undefined, 5, "text", true, [], [1, 2], {}]) assert.deepEqual(Core.normalize(v), b, String(v));
});

test("records have exactly their keys in order, whatever came in", () => {
  const doc = Core.normalize(messy());
  assert.deepEqual(Object.keys(doc), KEYS.doc);
  assert.deepEqual(Object.keys(doc.set), KEYS.set);
  for (const s of doc.students) {
    assert.deepEqual(Object.keys(s), KEYS.student);
    for (const m of s.staff) assert.deepEqual(Object.keys(m), KEYS.staff);
    for (const a of s.areas) {
      assert.deepEqual(Object.keys(a), KEYS.area);
      for (const o of a.objs) assert.deepEqual(Object.keys(o), KEYS.obj);
    }
  }
  assert.equal(doc.v, 1);
});

test("plans: cap of 500, cur moved to the first plan when it names none", () => {
  const many = Array.from({ length: 501 }, (_, i) => ({ id: "s" + i }));
  const d1 = Core.normalize({ students: many, cur: "s7" });
  assert.equal(d1.students.length, 500);
  assert.equal(d1.students[499].id, "s499");
  assert.equal(d1.cur, "s7");
  assert.equal(Core.normalize({ students: many, cur: "s500" }).cur, "s0"); // cut away with the 501st
  assert.equal(Core.normalize({ students: many, cur: 3 }).cur, "s0");
  assert.equal(Core.normalize({ students: [], cur: "s1" }).cur, "");
});

test("a plan made of defaults", () => {
  const before = Date.now();
  const s = Core.normalize({ students: [7] }).students[0];
  assert.match(s.id, /^[0-9a-z]{8,14}$/);
  assert.equal(s.g, "f");
  assert.equal(s.from, today());
  assert.equal(s.date, today());
  assert.equal(s.to, "");
  assert.deepEqual(s.areas, []);
  assert.ok(s.ts >= before && s.ts <= Date.now());
  assert.deepEqual(s.staff.map((m) => [m.role, m.label, m.name]), [
    ["tm", "מורה להוראה מתקנת", ""],
    ["mc", "מחנכת", ""],
    ["hr", "הורים", ""],
  ]);
  assert.equal(new Set(s.staff.map((m) => m.id)).size, 3);
  assert.deepEqual(Core.student({ staff: [] }).staff, [], "an empty staff list stays empty");
  assert.deepEqual(Core.student({ staff: "x" }).staff.map((m) => m.role), ["tm", "mc", "hr"]);
  assert.equal(Core.student({ staff: Array(9).fill({ role: "sy" }) }).staff.length, 8);
});

test("staff: unknown role, own labels, role lookup", () => {
  const rows = [
    // input, role, label
    [{ role: "zz" }, "tm", "מורה להוראה מתקנת"],
    [{ role: "TM" }, "tm", "מורה להוראה מתקנת"],
    [{ role: "constructor" }, "tm", "מורה להוראה מתקנת"],
    [{ role: "zz", label: "רכזת" }, "tm", "רכזת"],
    [{ role: "kl" }, "kl", "קלינאית תקשורת"],
    [{ role: "sp", label: "" }, "sp", "ספורט טיפולי"],
    [{ role: "yz", label: 5 }, "yz", "יועצת"],
  ];
  for (const [v, r, l] of rows) {
    const m = Core.staff(v);
    assert.deepEqual([m.role, m.label], [r, l], JSON.stringify(v));
  }
  assert.equal(Core.role("mc").n, "מחנכת");
  assert.equal(Core.role("nope").k, "tm");
  assert.equal(Core.sname({ label: "מחנכת", name: "רונית" }), "מחנכת (רונית)");
  assert.equal(Core.sname({ label: "מחנכת", name: "" }), "מחנכת");
});

test("areas: domain, index lists read against the normalised domain, goalI", () => {
  const a = Core.area({ d: "nope", str: [0, 5, 9, -1, "2", 1.5], dif: [7, 99, NaN, null, 0] });
  assert.equal(a.d, "read");
  assert.deepEqual(a.str, [0, 5, 1.5]);
  assert.deepEqual(a.dif, [7, 0]);
  // Each domain's own lists decide: "eng" has fewer strengths than "read".
  const engStr = Core.dom("eng").str.length;
  assert.ok(engStr < Core.dom("read").str.length);
  assert.deepEqual(Core.area({ d: "eng", str: [0, 1, engStr, 5] }).str, [0, 1]);
  // Only kept entries count towards the 30; duplicates stay.
  const long = Core.area({ str: [-1, "0", 9, ...Array(40).fill(2)] }).str;
  assert.deepEqual(long, Array(30).fill(2));
  assert.equal(Core.area({ d: "READ" }).d, "read");

  const goals = [
    // domain, given goalI, result
    ["read", "2", 2],
    ["read", 9, 2],
    ["read", -4, 0],
    ["read", "abc", 0],
    ["read", undefined, 0],
    ["read", null, 0],
    ["read", 1.5, 1.5],
    ["read", "1", 1],
    ["attn", 9, 1], // two goals
    ["nope", 5, 2], // read as "read"
  ];
  for (const [d, gi, want] of goals) assert.equal(Core.area({ d, goalI: gi }).goalI, want, `${d} ${gi}`);

  assert.equal(Core.area({ baseAuto: 0, goalAuto: "false" }).baseAuto, true);
  assert.equal(Core.area({ baseAuto: false, goalAuto: false }).goalAuto, false);
  assert.equal(Core.area({ objs: Array(13).fill({}) }).objs.length, 12);
});

test("text fields: type, limits in UTF-16 code units", () => {
  assert.equal(Core.student({ name: "א".repeat(61) }).name, "א".repeat(60));
  assert.equal(Core.student({ name: 12345 }).name, "");
  assert.equal(Core.student({ name: "😀".repeat(31) }).name.length, 60); // 2 units each
  assert.equal(Core.student({ notes: "x".repeat(2001) }).notes.length, 2000);
  assert.equal(Core.area({ raw: "x".repeat(3001), base: "y".repeat(4001), goal: "z".repeat(1201) }).raw.length, 3000);
  assert.equal(Core.str("abcdef", 3), "abc");
  assert.equal(Core.str(["abc"], 3), "");
  const long = "i".repeat(41);
  assert.equal(Core.student({ id: long }).id, long.slice(0, 40));
  assert.notEqual(Core.student({ id: "" }).id, "");
});

test("student fields: gender, dates, ts", () => {
  for (const [v, want] of [["m", "m"], ["M", "f"], ["x", "f"], [undefined, "f"], [1, "f"]]) {
    assert.equal(Core.student({ g: v }).g, want, String(v));
  }
  const s = Core.student({ from: "", to: "" });
  assert.equal(s.from, today());
  assert.equal(s.to, "");
  assert.equal(Core.student({ from: "2025-09-01", date: "2025-10-01" }).from, "2025-09-01");
  const now = Date.now();
  const rows = [["123", 123], [123, 123], [-5, -5], [0, null], ["0", null], ["abc", null], [null, null], [{}, null], [Infinity, null]];
  for (const [v, want] of rows) {
    const ts = Core.student({ ts: v }).ts;
    if (want === null) assert.ok(ts >= now && ts <= Date.now(), `ts ${v} -> ${ts}`);
    else assert.equal(ts, want);
  }
});

test("objective methods: first 20 entries looked at, strings kept and cut", () => {
  const meth = {};
  for (let i = 0; i < 25; i++) meth["k" + i] = i === 3 ? 3 : "m" + i;
  const o = Core.obj({ meth });
  assert.deepEqual(Object.keys(o.meth), Array.from({ length: 20 }, (_, i) => "k" + i).filter((k) => k !== "k3"));
  const big = Core.obj({ meth: { ["k".repeat(50)]: "v".repeat(1600) } }).meth;
  assert.deepEqual(Object.keys(big), ["k".repeat(40)]);
  assert.equal(big["k".repeat(40)].length, 1500);
  assert.deepEqual(Core.obj({ meth: ["a", "b"] }).meth, {});
  assert.deepEqual(Core.obj({ meth: JSON.parse('{"__proto__":"x","a":"y"}') }).meth, { a: "y" });
  const c = Core.obj({ lib: "o12345678901", t: "t".repeat(601), m: "m".repeat(201), when: "w".repeat(61) });
  assert.deepEqual([c.lib.length, c.t.length, c.m.length, c.when.length], [10, 600, 200, 60]);
});

test("settings: wide, tpl, logo", () => {
  const rows = [
    // input, wide, tpl, theme (stored before the theme existed: the system's)
    [{}, true, "std", ""],
    [{ wide: 0, tpl: "INT", theme: "Light" }, true, "std", ""],
    [{ wide: "false", tpl: "int", theme: "light" }, true, "int", "light"],
    [{ wide: false, tpl: " int", theme: "dark" }, false, "std", "dark"],
  ];
  for (const [v, w, t, th] of rows) {
    const s = Core.settings(v);
    assert.deepEqual([s.wide, s.tpl, s.theme], [w, t, th], JSON.stringify(v));
  }
  const png = "data:image/png;base64,";
  const logos = [
    [png + "iVBOR", true],
    ["data:image/jpeg;base64,/9j/", true],
    ["data:image/gif;base64,R0lG", false],
    ["data:image/PNG;base64,iVBOR", false],
    ["data:image/png,iVBOR", false],
    [" " + png + "iVBOR", false],
    [png + "A".repeat(700000 - png.length - 1), true], // 699999 characters
    [png + "A".repeat(700000 - png.length), false], // 700000 characters
    [42, false],
  ];
  for (const [v, keep] of logos) {
    assert.equal(Core.settings({ logo: v }).logo, keep ? v : "", String(v).slice(0, 30) + " len " + String(v).length);
  }
});

test("normalising is idempotent, in memory and through stored JSON", () => {
  const once = Core.normalize(messy());
  assert.deepEqual(Core.normalize(once), once);
  assert.deepEqual(Core.normalize(JSON.parse(JSON.stringify(once))), once);
  // The values the messy document was built to show.
  const p = once.students[1];
  assert.equal(once.cur, once.students[0].id);
  assert.deepEqual([p.name, p.g, p.ts, p.to], ["", "f", 123, "2026-06-30"]);
  assert.deepEqual(p.staff.map((m) => [m.role, m.label, m.name]), [
    ["tm", "מורה להוראה מתקנת", ""],
    ["kl", "קלינאית", "רונית"],
    ["tm", "מורה להוראה מתקנת", ""],
  ]);
  assert.deepEqual([p.areas[0].d, p.areas[0].str, p.areas[0].dif, p.areas[0].goalI], ["read", [0, 5, 1.5], [7], 2]);
  assert.deepEqual([p.areas[0].baseAuto, p.areas[0].goalAuto], [true, false]);
  assert.deepEqual(p.areas[0].objs.map((o) => [o.lib, o.t, o.meth]), [["o1", "", { a: "x" }], ["", "", {}]]);
  assert.deepEqual([p.areas[1].str, p.areas[1].goalI], [[1], 1]);
  assert.deepEqual(once.set, { school: "", writer: "", year: "", wide: true, tpl: "std", title: "x".repeat(60), logo: "", theme: "" });
  // Normalising returns new records and leaves its input alone.
  const input = messy();
  Core.normalize(input);
  assert.deepEqual(input, messy());
});

// The members of the plan's year: statuses, progress entries, evaluations,
// summaries, review meetings and the plan carried from.
test("the plan's year: normal forms and limits of the new members, hostile values included", () => {
  const statuses = [["done", "done"], ["stopped", "stopped"], ["notyet", "notyet"], ["DONE", ""], ["הושג", ""],
    [1, ""], [null, ""], [{}, ""], ["toString", ""], ["", ""]];
  for (const [v, want] of statuses) assert.equal(Core.obj({ status: v }).status, want, String(v));
  assert.deepEqual(Object.keys(Core.STATUS_LABEL), ["", "notyet", "progress", "partial", "done", "stopped"]);
  assert.deepEqual(Core.STATUS.map((k) => Core.STATUS_LABEL[k]), ["טרם החל", "בתהליך", "הושג חלקית", "הושג", "הופסק"]);

  // Entries: a real calendar date or the entry is dropped; texts cut; num a
  // finite number or null; oldest first, one day's entries in their order.
  const log = Core.obj({ log: [
    { id: "e1", date: "2026-03-01", value: "v".repeat(61), num: 42, note: "n".repeat(301), junk: 1 },
    { id: "e2", date: "2026-02-30", value: "no such day" },
    { id: "e3", date: "2026-1-05", value: "bad form" },
    { id: "e4", date: 20260301, value: "number" },
    "text", null, [],
    { id: "e5", date: "2025-11-10", value: 7, num: "12" },
    { id: "e6", date: "2026-03-01", num: Infinity },
    { id: "e7", date: "2024-02-29", num: NaN, note: 5 },
    { date: "2026-03-01", num: -2.5 },
  ] }).log;
  for (const e of log) assert.deepEqual(Object.keys(e), KEYS.entry);
  assert.deepEqual(log.map((e) => [e.id.length > 2 ? "fresh" : e.id, e.date, e.value.length, e.num, e.note.length]), [
    ["e7", "2024-02-29", 0, null, 0],
    ["e5", "2025-11-10", 0, null, 0],
    ["e1", "2026-03-01", 60, 42, 300],
    ["e6", "2026-03-01", 0, null, 0],
    ["fresh", "2026-03-01", 0, -2.5, 0],
  ]);
  // The first 30 elements are looked at: 40 valid entries keep 30, and a list
  // whose first 30 are all undated keeps none.
  const dated = (i) => ({ id: "d" + i, date: "2026-01-" + String(1 + (i % 28)).padStart(2, "0"), value: String(i) });
  assert.equal(Core.obj({ log: Array.from({ length: 40 }, (_, i) => dated(i)) }).log.length, 30);
  assert.equal(Core.obj({ log: Array(30).fill({ date: "" }).concat([dated(1)]) }).log.length, 0);
  assert.equal(Core.obj({ log: { 0: dated(1) } }).log.length, 0);
  assert.equal(Core.obj({ eval: "x".repeat(1001) }).eval.length, 1000);
  assert.equal(Core.obj({ eval: 3 }).eval, "");
  assert.equal(Core.area({ summary: "x".repeat(2001) }).summary.length, 2000);
  assert.equal(Core.area({ summary: ["a"] }).summary, "");

  // Review meetings: kind "end" only when exactly so, a real date or "",
  // parents only when exactly true, texts cut, at most 6.
  const rs = Core.student({ reviews: [
    { id: "r1", kind: "end", date: "2027-01-15", people: "p".repeat(301), parents: true, summary: "s".repeat(3001), decisions: "d".repeat(3001), x: 1 },
    { kind: "END", date: "15.01.2027", parents: "true", summary: 4 },
    5,
  ] }).reviews;
  for (const r of rs) assert.deepEqual(Object.keys(r), KEYS.review);
  assert.deepEqual(rs.map((r) => [r.kind, r.date, r.people.length, r.parents, r.summary.length, r.decisions.length]), [
    ["end", "2027-01-15", 300, true, 3000, 3000],
    ["mid", "", 0, false, 0, 0],
    ["mid", "", 0, false, 0, 0],
  ]);
  assert.ok(rs[1].id && rs[2].id && rs[1].id !== rs[2].id);
  assert.equal(Core.student({ reviews: Array.from({ length: 7 }, (_, i) => ({ id: "r" + i })) }).reviews.length, 6);
  assert.deepEqual(Core.student({ reviews: "r1" }).reviews, []);
  assert.equal(Core.student({ prev: "p".repeat(41) }).prev.length, 40);
  assert.equal(Core.student({ prev: 12 }).prev, "");

  // Normalising the new members is idempotent too, through stored JSON.
  const doc = Core.normalize({ students: [{ areas: [{ summary: "ס", objs: [{ status: "partial", log, eval: "הערכה" }] }], reviews: rs, prev: "old" }] });
  assert.deepEqual(Core.normalize(JSON.parse(JSON.stringify(doc))), doc);
});

// A plan written before the year's members: every member it had comes out as
// before, and the new ones take their defaults.
test("a file written before the plan's year loads as it did", () => {
  const old = {
    v: 1, cur: "p1", set: { school: "אלון", writer: "", year: "", wide: false, tpl: "int", title: "", logo: "", theme: "" },
    students: [{
      id: "p1", name: "נועה", g: "f", grade: "ד׳", school: "אלון", year: "תשפ״ז", from: "2026-09-01", to: "2027-06-20",
      date: "2026-09-10", writer: "מירב", notes: "רקע", ts: 1750000000000,
      staff: [{ id: "t1", role: "tm", label: "מורה", name: "" }],
      areas: [{ id: "a1", d: "read", str: [1], dif: [0], raw: "r", base: "b", baseAuto: false, goalI: 1, goal: "", goalAuto: true,
        objs: [{ id: "o1", lib: "o1", t: "t", m: "ב-90% דיוק", when: "20.06.2027", meth: { t1: "שיטה" } }] }],
    }],
  };
  const doc = Core.normalize(JSON.parse(JSON.stringify(old)));
  const p = doc.students[0], a = p.areas[0], o = a.objs[0];
  const pick = (r, keys) => Object.fromEntries(keys.map((k) => [k, r[k]]));
  const { staff, areas, ...details } = old.students[0];
  assert.deepEqual(pick(p, Object.keys(details)), details);
  assert.deepEqual(p.staff, staff);
  const { objs, ...areaOwn } = old.students[0].areas[0];
  assert.deepEqual(pick(a, Object.keys(areaOwn)), areaOwn);
  assert.deepEqual(pick(o, Object.keys(objs[0])), objs[0]);
  assert.deepEqual([o.status, o.log, o.eval, a.summary, p.reviews, p.prev], ["", [], "", "", [], ""]);
  assert.deepEqual(doc.set, old.set);
});

test("the identity number: blanks and hyphens dropped, zeros in front, the check digit verified", () => {
  const cases = [
    // [typed, stored, check]
    ["", "", ""],
    ["000000018", "000000018", "ok"],
    ["18", "18", "ok"],                  // padded to 000000018
    ["123456782", "123456782", "ok"],
    ["123456789", "123456789", "digit"], // last digit wrong
    ["123456783", "123456783", "digit"],
    ["12345678-2", "123456782", "ok"],
    [" 1234 5678 2 ", "123456782", "ok"],
    ["1", "1", "digit"],                 // 000000001
    ["12a456782", "12a456782", "chars"], // letters are kept, and flagged
    ["ABCDEFGHIJ", "ABCDEFGHI", "chars"],
    ["1234567820", "123456782", "ok"],   // ten digits: the first nine stay
    [123456782, "", ""],                 // not a text
  ];
  for (const [typed, stored, check] of cases) {
    const st = Core.student({ idn: typed });
    assert.equal(st.idn, stored, JSON.stringify(typed));
    assert.equal(Core.idCheck(st.idn), check, JSON.stringify(typed));
    assert.equal(Core.idCheck(typed), typeof typed === "string" ? check : "", "checked as typed: " + JSON.stringify(typed));
  }
});

test("the official details: each with its limit and normal form; an old plan gets them empty", () => {
  const cases = [
    // [key, given, normal form]
    ["birth", "2016-03-09", "2016-03-09"], ["birth", "9.3.2016", ""], ["birth", 20160309, ""],
    ["cmK", "place", "place"], ["cmK", "elig", "elig"], ["cmK", "PLACE", ""], ["cmK", "other", ""],
    ["cmDate", "2026-05-12", "2026-05-12"], ["cmDate", "2026-5-12", ""],
    ["cmDec", "ד".repeat(401), "ד".repeat(400)],
    ["hours", "6", "6"], ["hours", "7.5", "7.5"], ["hours", "7,5", "7.5"], ["hours", " 3 ", "3"], ["hours", 4, "4"],
    ["hours", "7.25", ""], ["hours", "0", ""], ["hours", "41", ""], ["hours", "שש", ""], ["hours", "-2", ""], ["hours", "06", "6"],
    ["meetDate", "2026-09-20", "2026-09-20"], ["meetDate", "", ""], ["nextDate", "2027-01-10", "2027-01-10"], ["nextDate", "מחר", ""],
    ["meetWho", "מ".repeat(301), "מ".repeat(300)],
    ["cNotes", "ה".repeat(2001), "ה".repeat(2000)], ["cRecs", 5, ""],
  ];
  for (const [k, given, want] of cases) {
    assert.equal(Core.student({ [k]: given })[k], want, k + " " + JSON.stringify(given));
  }
  assert.deepEqual(Object.keys(Core.CMTE), ["place", "elig"]);
  // A plan stored before these fields existed loads with every one of them empty,
  // and everything it had stays as it was.
  const NEW = ["idn", "birth", "cmK", "cmDate", "cmDec", "hours", "meetDate", "meetWho", "nextDate", "cNotes", "cRecs"];
  const old = Core.student(require(path.join(SRC, "tests", "fixtures", "plans", "full.json")).student);
  for (const k of NEW) delete old[k];
  const st = Core.student(JSON.parse(JSON.stringify(old)));
  for (const k of NEW) assert.equal(st[k], "", k);
  for (const k of Object.keys(old)) assert.deepEqual(st[k], old[k], k);
  assert.deepEqual(JSON.parse(JSON.stringify(Core.student(st))), st);
});

test("helpers: uid, ymd, dmy, esc, byId, dom, GRADES", () => {
  const ids = new Set(Array.from({ length: 200 }, () => Core.uid()));
  assert.equal(ids.size, 200);
  for (const id of ids) assert.match(id, /^[0-9a-z]{9,14}$/);
  assert.match(Core.uid(), /^[0-9a-z]{8}/);
  assert.equal(Core.uid().slice(0, 8), Date.now().toString(36).slice(0, 8));

  assert.equal(Core.ymd(new Date(2025, 8, 1)), "2025-09-01");
  assert.equal(Core.ymd(new Date(2026, 11, 31, 23, 59)), "2026-12-31");
  assert.equal(Core.ymd(), today());

  const dmy = [["2025-09-01", "01.09.2025"], ["1.9.25", "1.9.25"], ["2025-9-1", "2025-9-1"], [" 2025-09-01", " 2025-09-01"], ["", ""], [undefined, ""], [null, ""]];
  for (const [v, want] of dmy) assert.equal(Core.dmy(v), want, String(v));

  assert.equal(Core.esc(null), "");
  assert.equal(Core.esc(undefined), "");
  assert.equal(Core.esc(`a&b<c>d"e'f ש`), "a&amp;b&lt;c&gt;d&quot;e&#39;f ש");
  assert.equal(Core.esc("&amp;"), "&amp;amp;");
  assert.equal(Core.esc(0), "0");

  const list = [{ id: "a", n: 1 }, { id: "b" }, { id: "a", n: 2 }];
  assert.equal(Core.byId(list, "a").n, 1);
  assert.equal(Core.byId(list, "A"), null);
  assert.equal(Core.byId(null, "a"), null);

  assert.equal(Core.dom("math").id, "math");
  assert.equal(Core.dom("Math"), null);

  assert.deepEqual(Core.GRADES, ["א׳", "ב׳", "ג׳", "ד׳", "ה׳", "ו׳", "ז׳", "ח׳", "ט׳", "י׳", "י״א", "י״ב"]);
  assert.ok(Core.GRADES.every((g) => !/['"]/.test(g)));
});

test("the core script loads in the bundle the pages carry", () => {
  const { Core: B } = require(path.join(SRC, "tests", "web", "load.js"));
  assert.equal(typeof B.normalize, "function");
  assert.equal(B.normalize({ students: [{ id: "x" }] }).cur, "x");
});
