// The accommodations of a plan: the library list LIB.ACC (stored ids in
// place, templates well formed, both genders clean), the normal form and
// limits of a plan's `acc`, the rules that change it, the next year's plan,
// and what every output gets (content, print markup, Word model) for each
// reader and template.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { Core, LIB } = require("./load.js");

const P = Core.plan;
// Values made in the bundle's own context, as plain values of this one.
const plain = (x) => (x === undefined ? x : JSON.parse(JSON.stringify(x)));
const eq = (got, want, msg) => assert.deepEqual(plain(got), plain(want), msg);
const FIX = path.join(__dirname, "..", "fixtures", "plans");
const fixture = (name) => JSON.parse(fs.readFileSync(path.join(FIX, name + ".json"), "utf8"));
function freeze(v) {
  if (v && typeof v === "object" && !Object.isFrozen(v)) {
    Object.freeze(v);
    Object.values(v).forEach(freeze);
  }
  return v;
}
function counter(prefix = "n") { let i = 0; return () => prefix + ++i; }
const lib = (id) => LIB.ACC.find((a) => a.id === id);
const GIRL = { g: "f", name: "דנה כהן" }, BOY = { g: "m", name: "רון לוי" };

// ------------------------------------------------------------ the library

// The entries stored plans may name: their ids and groups never change.
const STORED = [
  ["ac1", "test"], ["ac2", "test"], ["ac3", "test"], ["ac4", "test"], ["ac5", "test"], ["ac6", "test"], ["ac7", "test"],
  ["ac8", "test"], ["ac9", "test"], ["ac10", "test"], ["ac11", "test"], ["ac12", "test"], ["ac13", "test"], ["ac14", "test"],
  ["ac15", "test"], ["ac16", "teach"], ["ac17", "teach"], ["ac18", "teach"], ["ac19", "teach"], ["ac20", "teach"],
  ["ac21", "teach"], ["ac22", "teach"], ["ac23", "teach"], ["ac24", "teach"], ["ac25", "teach"], ["ac26", "teach"],
];

// Faults of one accommodation template: the bracket shape, fields (none
// here), slash or dot forms, blanks, the final stop, and a word that names
// the pupil left bare (pronouns and possessives of the pupil are always an
// alternative, also when both forms are spelled alike).
const BARE = /(?:^|[\s(,])(?:ו|ש|כש)?(?:הוא|היא|לו|לה|שלו|שלה|אותו|אותה|עצמו|עצמה|בעצמו|בעצמה|התלמיד|התלמידה)(?=[\s.,)]|$)/;
function faults(t) {
  const out = [];
  const alts = t.match(/\[[^\]]*\]/g) || [];
  for (const a of alts) {
    const parts = a.slice(1, -1).split("|");
    if (parts.length !== 2 || parts.some((x) => !x || x !== x.trim() || /[[{]/.test(x))) out.push("bad alternative " + a);
  }
  const rest = t.replace(/\[[^\]]*\]/g, "");
  if (/[[\]|{}]/.test(rest)) out.push("stray bracket, bar or field");
  if (/[א-ת]{2,}\/(ה|ית|ת)(?![א-ת])/.test(t) || /[א-ת]\.[א-ת]/.test(t)) out.push("slash or dot form");
  if (t !== t.trim() || /\s\s/.test(t)) out.push("stray space");
  if (!/\.$/.test(t)) out.push("no final stop");
  if (t.length > 300) out.push("longer than an item keeps");
  if (BARE.test(rest)) out.push("a word that names the pupil outside an alternative");
  for (const s of [GIRL, BOY]) if (/[[\]|{}]/.test(Core.g(t, s))) out.push("left after filling");
  return out;
}

test("the library's accommodations: stored ids in place, both groups, well-formed templates clean in both genders", () => {
  eq(LIB.ACC.slice(0, STORED.length).map((a) => [a.id, a.g]), STORED);
  // New entries get the next number, so ids are never reused.
  LIB.ACC.forEach((a, i) => assert.equal(a.id, "ac" + (i + 1)));
  assert.ok(LIB.ACC.length >= 20 && LIB.ACC.length <= 30, "a list a teacher can read through: " + LIB.ACC.length);
  for (const g of ["teach", "test"]) assert.ok(LIB.ACC.filter((a) => a.g === g).length >= 8, g);
  // The checker catches what it is meant to.
  const bad = [["הקראה כשהוא מבקש.", "a word that names the pupil"], ["[מבקש] עזרה.", "bad alternative"],
    ["[מבקש|מבקשת|מבקשים] עזרה.", "bad alternative"], ["הפסקה לפי צורכו/ה.", "slash or dot form"],
    ["תוספת זמן של 25%", "no final stop"], ["מבחן בעל פה ל{שם}.", "stray bracket"], ["הקראה לפי [צורכו |צורכה].", "bad alternative"]];
  for (const [t, want] of bad) assert.ok(faults(t).some((f) => f.startsWith(want)), t + ": " + faults(t));
  for (const a of LIB.ACC) {
    eq(Object.keys(a), ["id", "g", "t"], a.id);
    eq(faults(a.t), [], a.id + ": " + a.t);
    // An entry with alternatives reads differently for a boy and a girl.
    if (/\[/.test(a.t)) assert.notEqual(Core.g(a.t, BOY), Core.g(a.t, GIRL), a.id);
  }
  assert.equal(new Set(LIB.ACC.map((a) => a.t)).size, LIB.ACC.length, "no text twice");
  // What the teacher sees for each.
  assert.equal(Core.g(lib("ac2").t, BOY), "הקראת השאלות בקול, והקראה חוזרת כשהוא מבקש.");
  assert.equal(Core.g(lib("ac2").t, GIRL), "הקראת השאלות בקול, והקראה חוזרת כשהיא מבקשת.");
  assert.equal(Core.g(lib("ac8").t, GIRL), "הכתבת תשובותיה למבוגר שכותב אותן, או הקלדתן במחשב.");
  assert.equal(Core.g(lib("ac17").t, BOY), "מתן הוראות אחת-אחת, בעל פה ובכתב, ובדיקה שהוא הבין לפני תחילת העבודה.");
  assert.equal(lib("ac1").t, "תוספת זמן של 25% בבחינות ובבחנים.");
});

// ------------------------------------------------------- the normal form

test("a plan's accommodations: normal form and limits, whatever came in", () => {
  const L3 = lib("ac3");
  const item = (v) => Core.student({ acc: [v] }).acc;
  const one = (v) => { const a = item(v); return a.length ? [a[0].g, a[0].lib, a[0].t, a[0].subj] : null; };
  const rows = [
    // input, [g, lib, t, subj] or null (dropped)
    [{ g: "test", lib: "ac3", t: "נוסח שלי.", subj: "אנגלית" }, ["test", "ac3", "נוסח שלי.", "אנגלית"]],
    [{ g: "test", lib: "ac3", t: "" }, ["test", "ac3", L3.t, ""]],
    [{ g: "test", lib: "ac3", t: " \n\t " }, ["test", "ac3", L3.t, ""]],
    [{ lib: "ac3" }, ["teach", "ac3", L3.t, ""]],
    [{ g: "test", t: "" }, null],
    [{ g: "test", t: "   " }, null],
    [{ g: "test", lib: "ac999", t: "" }, null],
    [{ g: "test", lib: "ac999", t: "כתוב." }, ["test", "", "כתוב.", ""]],
    [{ g: "TEST", t: "א" }, ["teach", "", "א", ""]],
    [{ g: 5, t: "א" }, ["teach", "", "א", ""]],
    [{ g: "test", lib: { id: "ac3" }, t: 7, subj: ["מתמטיקה"] }, null],
    [{ g: "test", lib: ["ac3"], t: "א", subj: 5 }, ["test", "", "א", ""]],
    [{ t: "x".repeat(301), subj: "y".repeat(121) }, ["teach", "", "x".repeat(300), "y".repeat(120)]],
    // A prototype key from a file is a member like any other, never a prototype.
    [JSON.parse('{"__proto__": {"t": "רע", "lib": "ac1"}}'), null],
    [JSON.parse('{"t": "טוב.", "constructor": {"name": "x"}, "__proto__": {"g": "test"}}'), ["teach", "", "טוב.", ""]],
    ["text", null], [5, null], [null, null], [[{ t: "א" }], null], [true, null],
  ];
  for (const [v, want] of rows) eq(one(v), want, JSON.stringify(v));
  for (const v of [undefined, null, "x", 5, {}, { 0: { t: "א" }, length: 1 }]) eq(Core.student({ acc: v }).acc, [], String(v));
  // Exactly its keys; ids cut to 40 or made; a repeated id gets a new one.
  const list = Core.student({ acc: [{ id: "a", t: "1" }, { id: "a", t: "2" }, { id: "__proto__", t: "3" }, { id: "__proto__", t: "4" },
    { id: "i".repeat(50), t: "5" }, { t: "6" }] }).acc;
  for (const a of list) eq(Object.keys(a), ["id", "g", "lib", "t", "subj"]);
  const ids = list.map((a) => a.id);
  eq([ids[0], ids[2], ids[4]], ["a", "__proto__", "i".repeat(40)]);
  assert.equal(new Set(ids).size, 6, ids.join(" "));
  // The first 30 that say something are kept.
  const many = Array.from({ length: 40 }, (_, i) => ({ t: i < 5 ? "" : "t" + i }));
  eq(Core.student({ acc: many }).acc.map((a) => a.t), Array.from({ length: 30 }, (_, i) => "t" + (i + 5)));
  assert.equal(Core.ACC_MAX, 30);
  // Files written before the accommodations load as they were, with none.
  const old = fixture("full");
  const doc = plain(Core.normalize({ students: [old.student], set: old.set }));
  eq(doc.students[0].acc, []);
  const again = plain(Core.normalize(JSON.parse(JSON.stringify(doc))));
  eq(again, doc);
  // A normalised plan is already in normal form.
  const messy = plain(Core.student({ acc: [{ lib: "ac2", t: "" }, { g: "test", t: "אחר" }, 4] }));
  eq(plain(Core.student(messy)), messy);
});

// ------------------------------------------------------------ the rules

const PLAN = freeze(Core.student(Object.assign({}, GIRL, {
  id: "p1",
  acc: [
    { id: "t1", g: "teach", lib: "ac16", t: lib("ac16").t },
    { id: "x1", g: "test", lib: "ac2", t: lib("ac2").t, subj: "היסטוריה" },
    { id: "t2", g: "teach", lib: "", t: "אוזניות בזמן עבודה עצמית." },
    { id: "x2", g: "test", lib: "ac8", t: "נוסח שכתבתי." },
  ],
})));
const ids = (s) => s.acc.map((a) => a.id);
const FULL = freeze(Core.student({ acc: Array.from({ length: 30 }, (_, i) => ({ id: "f" + i, t: "t" + i })) }));

test("the rules that change the accommodations", () => {
  const girlAc2 = Core.g(lib("ac2").t, GIRL);
  const rows = [
    ["chosen from the list: last, in the entry's group, with its template", P.addAccLib(PLAN, "ac5", counter()).acc[4],
      { id: "n1", g: "test", lib: "ac5", t: lib("ac5").t, subj: "" }],
    ["an entry already chosen is not chosen twice", P.addAccLib(PLAN, "ac2") === PLAN, true],
    ["not even when its text was rewritten", P.addAccLib(PLAN, "ac8") === PLAN, true],
    ["an unknown entry changes nothing", [P.addAccLib(PLAN, "ac999"), P.addAccLib(PLAN, ""), P.addAccLib(PLAN, 3)].every((s) => s === PLAN), true],
    ["no 31st from the list", P.addAccLib(FULL, "ac1"), null],
    ["an own item", P.addAccFree(PLAN, "test", "בחינה בחדר המחשבים.", counter("o")).acc[4],
      { id: "o1", g: "test", lib: "", t: "בחינה בחדר המחשבים.", subj: "" }],
    ["an own item starts empty, cut to 300", [P.addAccFree(PLAN, "teach", undefined).acc[4].t, P.addAccFree(PLAN, "teach", "a".repeat(400)).acc[4].t.length], ["", 300]],
    ["an unknown group changes nothing", P.addAccFree(PLAN, "exam", "x") === PLAN, true],
    ["no 31st own item", P.addAccFree(FULL, "teach", "x"), null],
    ["the text as shown, unchanged, keeps the template", P.setAccText(PLAN, "x1", girlAc2) === PLAN, true],
    ["an edited text is kept as written", P.setAccText(PLAN, "x1", "הקראה בלבד.").acc[1].t, "הקראה בלבד."],
    ["the library's text written back is its template again", P.setAccText(PLAN, "x2", Core.g(lib("ac8").t, GIRL)).acc[3].t, lib("ac8").t],
    ["a text cut to 300", P.setAccText(PLAN, "t2", "b".repeat(301)).acc[2].t.length, 300],
    ["no text that is not text, no unknown item", [P.setAccText(PLAN, "x1", 5), P.setAccText(PLAN, "zz", "x")].every((s) => s === PLAN), true],
    ["subjects", P.setAccSubj(PLAN, "t1", "מתמטיקה, אנגלית").acc[0].subj, "מתמטיקה, אנגלית"],
    ["the same subjects again change nothing", P.setAccSubj(PLAN, "x1", "היסטוריה") === PLAN, true],
    ["subjects cut to 120", P.setAccSubj(PLAN, "t1", "c".repeat(130)).acc[0].subj.length, 120],
    // Moving goes past the other group's items, within the item's own group.
    ["up within its group", ids(P.moveAcc(PLAN, "t2")), ["t2", "x1", "t1", "x2"]],
    ["the first of its group stays", [P.moveAcc(PLAN, "t1"), P.moveAcc(PLAN, "x1"), P.moveAcc(PLAN, "zz")].every((s) => s === PLAN), true],
    ["down within its group", ids(P.moveAccDown(PLAN, "x1")), ["t1", "x2", "t2", "x1"]],
    ["the last of its group stays", [P.moveAccDown(PLAN, "t2"), P.moveAccDown(PLAN, "x2")].every((s) => s === PLAN), true],
    ["removed", ids(P.removeAcc(PLAN, "x1")), ["t1", "t2", "x2"]],
    ["removing an unknown item changes nothing", P.removeAcc(PLAN, "zz") === PLAN, true],
    ["the undo puts it back in its place", P.restoreAcc(P.removeAcc(PLAN, "x1"), PLAN.acc[1], 1), PLAN],
    ["and not twice", P.restoreAcc(PLAN, PLAN.acc[1], 1) === PLAN, true],
    ["nor when its entry was chosen again meanwhile",
      ids(P.restoreAcc(P.addAccLib(P.removeAcc(PLAN, "x1"), "ac2", counter()), PLAN.acc[1], 1)), ["t1", "t2", "x2", "n1"]],
    ["nor into a full list", P.restoreAcc(FULL, PLAN.acc[0], 0), null],
  ];
  for (const [title, got, want] of rows) eq(got, want, title);
});

test("the accommodations follow the pupil's gender where untouched, and come along into the next year's plan", () => {
  const boy = P.setGender(PLAN, "m");
  const texts = (s) => plain(Core.content(s, {}).std.acc.groups.map((g) => g.items.map((i) => i.t)));
  eq(texts(boy), [[Core.g(lib("ac16").t, BOY), "אוזניות בזמן עבודה עצמית."], [Core.g(lib("ac2").t, BOY), "נוסח שכתבתי."]]);
  assert.equal(texts(PLAN)[1][0], "הקראת השאלות בקול, והקראה חוזרת כשהיא מבקשת.");

  const n = P.nextYear(PLAN, "2027-06-25", counter());
  eq(n.acc.map((a) => [a.g, a.lib, a.t, a.subj]), PLAN.acc.map((a) => [a.g, a.lib, a.t, a.subj]));
  assert.ok(n.acc.every((a) => !PLAN.acc.some((o) => o.id === a.id)), "new ids");
  assert.equal(new Set(n.acc.map((a) => a.id).concat(n.staff.map((m) => m.id), [n.id])).size, n.acc.length + n.staff.length + 1);
  eq(P.nextYear(freeze(Core.student({})), "2027-06-25").acc, []);
});

// ------------------------------------------------------------ the outputs

// The full sample plan with accommodations in both groups, listed out of
// group order, an own item still empty and one with runs of blanks.
function withAcc(g, name) {
  const f = fixture("full");
  Object.assign(f.student, { g, name });
  f.student.acc = [
    { id: "q1", g: "test", lib: "ac2", t: lib("ac2").t, subj: "היסטוריה,  תנ״ך" },
    { id: "q2", g: "teach", lib: "ac17", t: lib("ac17").t },
    { id: "q3", g: "teach", lib: "", t: "" },
    { id: "q4", g: "test", lib: "", t: "בחינה\nבחדר <b>המחשבים</b>.", subj: " " },
  ];
  return f;
}

test("content: the accommodations for each reader and template, in the pupil's gender", () => {
  for (const [g, name, who, verb, subj] of [["f", "דנה כהן", "דנה", "מקבלת", "כשהיא מבקשת."], ["m", "רון לוי", "רון", "מקבל", "כשהוא מבקש."]]) {
    const f = withAcc(g, name);
    const c = plain(Core.content(f.student, f.set, true));
    const groups = [
      { title: "התאמות בדרכי ההוראה", items: [{ t: Core.g(lib("ac17").t, f.student), subj: null }] },
      { title: "התאמות בדרכי ההיבחנות", items: [{ t: "הקראת השאלות בקול, והקראה חוזרת " + subj, subj: ["מקצועות", "היסטוריה, תנ״ך"] },
        { t: "בחינה בחדר <b>המחשבים</b>.", subj: null }] },
    ];
    const want = { title: "התאמות בדרכי הוראה והיבחנות", groups };
    eq(c.std.acc, want, g + " std");
    eq(c.int.acc, want, g + " int");
    eq(c.parents.acc, { title: "ההתאמות ש" + who + " " + verb + " בבית הספר",
      groups: [Object.assign({}, groups[0], { title: "בשיעורים" }), Object.assign({}, groups[1], { title: "בבחינות ובבחנים" })] }, g + " parents");
    assert.ok(c.staff.length > 0);
    for (const pg of c.staff) eq(pg.acc, want, g + " staff " + pg.id);
  }
  // Without accommodations nothing is given, and a plan of one group gives that group only.
  const none = plain(Core.content(fixture("full").student, {}));
  eq([none.std.acc, none.int.acc, none.parents.acc, none.staff.map((p) => p.acc)], [null, null, null, none.staff.map(() => null)]);
  const one = plain(Core.content(Core.student({ acc: [{ g: "test", lib: "ac1" }, { g: "teach", t: "  " }] }), {}));
  eq(one.std.acc.groups.map((gr) => gr.title), ["התאמות בדרכי ההיבחנות"]);
});

// The texts of a Word model's blocks, each block's text (a table's, cell by
// cell) in order.
function wordTexts(m) {
  const runs = (rs) => rs.map((r) => r.text || "").join("");
  return m.blocks.map((b) => b.t === "table" ? b.rows.map((r) => r.map((c) => c.paras.map(runs).join("\n")).join(" | ")).join("\n") : runs(b.runs || []));
}

test("print and Word: a heading and two short lists, subjects after an item, nothing when there are none", () => {
  const f = withAcc("f", "דנה כהן");
  const teach = Core.g(lib("ac17").t, f.student), test1 = "הקראת השאלות בקול, והקראה חוזרת כשהיא מבקשת.";
  for (const tpl of ["std", "int"]) {
    for (const view of ["plan", "parents", "staff"]) {
      const where = tpl + " " + view;
      const inp = { student: f.student, set: Object.assign({}, f.set, { tpl }), wide: true, view };
      const body = Core.kitParts(inp).body;
      const acc = /<div class="(?:ar )?acc">([\s\S]*)$/.exec(body);
      assert.ok(acc, where + ": the section");
      const heads = [...acc[1].matchAll(/<h([23])>([^<]*)<\/h\1>/g)].map((m) => m[2]);
      eq(heads.slice(0, 3), view === "parents" ? ["ההתאמות שדנה מקבלת בבית הספר", "בשיעורים", "בבחינות ובבחנים"] :
        ["התאמות בדרכי הוראה והיבחנות", "התאמות בדרכי ההוראה", "התאמות בדרכי ההיבחנות"], where);
      // Each item once; the subjects after their item; the teacher's text stays text.
      for (const t of [teach, test1]) assert.equal(body.split(Core.esc(t)).length, view === "staff" ? 1 + Core.content(f.student, f.set).staff.length : 2, where + " " + t);
      assert.ok(body.includes(test1 + ' <span class="sj">(מקצועות: היסטוריה, תנ״ך)</span></li>'), where);
      assert.ok(body.includes("<li>בחינה בחדר &lt;b&gt;המחשבים&lt;/b&gt;.</li>"), where);
      // A group's heading and its first item are one block that does not break.
      // (the section's heading with the first group's).
      assert.ok(acc[0].startsWith('<div class="' + (tpl === "int" && view === "plan" ? "" : "ar ") + 'acc"><div class="ak"><h2>' + heads[0] + "</h2><h3>" + heads[1] +
        "</h3><ul><li>" + Core.esc(teach) + "</li></ul></div>"), where);
      assert.ok(acc[1].includes('<div class="ak"><h3>' + heads[2] + "</h3><ul><li>" + test1), where);

      const m = Core.docx(inp.student, inp.wide, inp.set, view);
      const texts = wordTexts(m);
      const at = texts.findIndex((t) => t === (view === "parents" ? "ההתאמות שדנה מקבלת בבית הספר" : "התאמות בדרכי הוראה והיבחנות"));
      assert.ok(at >= 0, where + ": the Word heading");
      const head = m.blocks[at];
      assert.ok(head.t === "h2" || head.keep === true, where + ": the heading stays with what follows");
      const tables = m.blocks.slice(at + 1, at + 3);
      eq(tables.map((b) => [b.t, b.lead, b.rows.length]), [["table", 1, 2], ["table", 1, 3]], where);
      eq(texts.slice(at + 1, at + 3), [
        (view === "parents" ? "בשיעורים" : "התאמות בדרכי ההוראה") + "\n" + teach,
        (view === "parents" ? "בבחינות ובבחנים" : "התאמות בדרכי ההיבחנות") + "\n" + test1 + "\nמקצועות: היסטוריה, תנ״ך\nבחינה בחדר <b>המחשבים</b>.",
      ], where);
    }
  }
  // The integrative form gives them a page of their own before the closing page.
  const pages = (st) => (Core.kitParts({ student: st, set: { tpl: "int" } }).body.match(/<div class="ip"/g) || []).length;
  const breaks = (st) => Core.docx(st, true, { tpl: "int" }).blocks.filter((b) => b.t === "break").length;
  eq([pages(f.student), breaks(f.student)], [f.student.areas.length + 2, f.student.areas.length + 1]);
  const bare = fixture("full").student;
  eq([pages(bare), breaks(bare)], [bare.areas.length + 1, bare.areas.length]);
  const noAreas = Core.student({ acc: [{ lib: "ac1" }] });
  eq([pages(noAreas), breaks(noAreas)], [2, 1]);
  // Without accommodations, no trace of them in any output.
  for (const tpl of ["std", "int"]) {
    for (const view of ["plan", "parents", "staff"]) {
      const inp = { student: bare, set: { tpl }, wide: true, view };
      assert.ok(!/class="[^"]*\bacc\b/.test(Core.kitParts(inp).body), tpl + " " + view);
      assert.ok(!wordTexts(Core.docx(bare, true, { tpl }, view)).some((t) => t.includes("התאמות")), tpl + " " + view);
    }
  }
});
