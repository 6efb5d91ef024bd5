// Formulation: gendered templates, tidy notes, the background rewrite, the
// baseline and goal, objectives from difficulties and working methods.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("path");

const SRC = process.env.PRAVIK_SOURCE_DIR || path.join(__dirname, "..", "..");
const Core = require(path.join(SRC, "web", "core.js"));
const LIB = require(path.join(SRC, "web", "lib.js"));

const noa = { g: "f", name: "נועה לוי", grade: "ד׳" };
const dana = { g: "f", name: "דנה כהן", grade: "ג׳" };
const boy = { g: "m", name: "", grade: "" };
const GOAL = "{שם} [יקרא|תקרא] טקסט מנוקד ברמת כיתה {כיתה} בשטף ובדיוק.";
const TIDY_IN = "קוראת לאט\n- מתוסכלת מול הכיתה; צריכה עידוד";
const TIDY_OUT = "קוראת לאט. מתוסכלת מול הכיתה. צריכה עידוד.";

// A plan record as the editor holds it.
function plan(over, roles) {
  return Core.student(Object.assign({ staff: (roles || ["tm", "mc", "hr"]).map((role) => ({ role })) }, over));
}

test("g fills alternatives, the first name and the class", () => {
  const rows = [
    // template, student, result
    [GOAL, noa, "נועה תקרא טקסט מנוקד ברמת כיתה ד׳ בשטף ובדיוק."],
    [GOAL, undefined, "התלמידה תקרא טקסט מנוקד ברמת כיתה  בשטף ובדיוק."],
    [GOAL, { g: "m", name: "  ", grade: "" }, "התלמיד יקרא טקסט מנוקד ברמת כיתה  בשטף ובדיוק."],
    [GOAL, { g: "m", name: "יוסי  כהן", grade: "ה׳" }, "יוסי יקרא טקסט מנוקד ברמת כיתה ה׳ בשטף ובדיוק."],
    ["[חבר חזק|חברה חזקה] ו[מתקן|מתקנת]", { g: "m" }, "חבר חזק ומתקן"],
    ["[חבר חזק|חברה חזקה] ו[מתקן|מתקנת]", { g: "M" }, "חברה חזקה ומתקנת"],
    ["[|ה] [a|] [x] [a|b|c] [unclosed|", { g: "f" }, "ה  [x] b|c [unclosed|"],
    ["{שם} {שם} {כיתה}", { name: "$& $1", grade: "$'" }, "$& $& $'"], // no replacement patterns
    [undefined, noa, ""],
    [null, noa, ""],
  ];
  for (const [t, s, want] of rows) assert.equal(Core.g(t, s), want, `${t} / ${JSON.stringify(s)}`);
});

test("first and list", () => {
  for (const [v, want] of [["  נועה   לוי ", "נועה"], ["נועה\tלוי", "נועה"], ["", ""], ["   ", ""], [undefined, ""]]) {
    assert.equal(Core.first(v), want, JSON.stringify(v));
  }
  const lists = [
    [["א"], "א"],
    [[], ""],
    [["", ""], ""],
    [["קוראת", "כותבת"], "קוראת וכותבת"],
    [["א", "ב", "ג"], "א, ב וג"],
    [["א", "", "ורוצה"], "א ורוצה"], // no doubled ו
    [["", "ב"], "ב"],
  ];
  for (const [v, want] of lists) assert.equal(Core.list(v), want, JSON.stringify(v));
});

test("tidy: markers, abbreviations, pupil words", () => {
  const rows = [
    // raw text, student, tidied
    [TIDY_IN, noa, TIDY_OUT],
    [TIDY_IN.replace("\n", "\r\n"), noa, TIDY_OUT],
    ["- קוראת לאט\n* כותבת\n1. סופרת\n2) מחברת\n– מבינה\n-----\n   \n3.  ", noa, "קוראת לאט. כותבת. סופרת. מחברת. מבינה."],
    ["1. קוראת לאט 2. כותבת מהר 3) סופרת", noa, "קוראת לאט. כותבת מהר. סופרת."], // one line, numbered
    ["קיבלה ציון 85. והמשיכה", noa, "קיבלה ציון 85. והמשיכה."], // a sentence end, not a marker
    ["ממוצע 2.5 במבחנים", noa, "ממוצע 2.5 במבחנים."],
    ["עובדת ב-3 קבוצות • ב-2 שעות · כל יום", noa, "עובדת ב-3 קבוצות. ב-2 שעות. כל יום."],
    ["  ,. :  אוהבת   לקרוא , מאוד !", noa, "אוהבת לקרוא, מאוד!"],
    ["צריכה:", noa, "צריכה:"],
    ["עובדת\tב-3\u00A0 קבוצות", noa, "עובדת ב-3 קבוצות."],
    ['ע"י המורה, ע״י ההורים', noa, "על ידי המורה, על ידי ההורים."],
    ['בע"פ בד״כ כ"כ ז״א ת"ב אצ״ל בס"ה', noa, "בעל פה בדרך כלל כל כך זאת אומרת תשובות אין צורך לומר בסך הכול."],
    ["ספרים, מחברות וכו׳", noa, "ספרים, מחברות וכדומה."],
    ["ספרים וכו' ומחברות וכו", noa, "ספרים וכדומה ומחברות וכדומה."],
    ["וכולם יודעים, מתוכו", noa, "וכולם יודעים, מתוכו."],
    ["התלמיד/ה והתלמיד / ה כשהתלמיד(ה) שהתלמידה מהתלמיד", noa, "התלמידה והתלמידה כשהתלמידה שהתלמידה מהתלמידה."],
    ["התלמידה שהתלמיד/ה", boy, "התלמיד שהתלמיד."],
    ["התלמידים והתלמידות", noa, "התלמידים והתלמידות."],
    ["קודםהתלמיד", noa, "קודםהתלמיד."], // glued to another word: not a mention
    ["", noa, ""],
    [undefined, noa, ""],
    ["- \n;;\n•", noa, ""],
  ];
  for (const [raw, s, want] of rows) assert.equal(Core.tidy(raw, s), want, JSON.stringify(raw));
});

test("styleNotes: the worked example and its rules", () => {
  const NOA_NOTES = [
    "אובחנה בכיתה ב׳ עם לקות למידה",
    "מקבלת שעות שילוב פעמיים בשבוע",
    "בעיקר בחשבון",
    "אמא מעורבת ומגיעה לפגישות",
    "יש אבחון דידקטי מעודכן",
    "נעזרת בתזכורות",
    "היה טיפול רגשי",
  ].join("\n");
  const rows = [
    [NOA_NOTES, noa,
      "נועה אובחנה בכיתה ב׳ עם לקות למידה. כמו כן, היא מקבלת שעות שילוב פעמיים בשבוע, בעיקר בחשבון. " +
      "בנוסף, האם מעורבת ומגיעה לפגישות. קיים אבחון דידקטי מעודכן. יצוין כי היא נעזרת בתזכורות. " +
      "עוד עולה כי בעבר היה טיפול רגשי."],
    ["", noa, ""],
    ["\n - \n", noa, ""],
    // A noun start is a whole word: בביתו is not בבית.
    ["מתקשה\nבביתו יש ספרים\nבשנה שעברה עלתה כיתה", noa, "נועה מתקשה. בביתו יש ספרים. בנוסף, בשנה שעברה עלתה כיתה."],
    // A continuation start with nothing before it is an ordinary sentence.
    ["בעיקר בבית\nמתקשה", noa, "בעיקר בבית. כמו כן, נועה מתקשה."],
    // Subject once, the pronoun after; openers by position; position 3 and 6 get none.
    ["מתקשה בחשבון\nלומדת בכיתה רגילה\nאבא מגיע\nנעזרת במחשב\nשקטה בכיתה\nחרדה ממבחנים\nפעילה בהפסקות",
      noa,
      "נועה מתקשה בחשבון. כמו כן, היא לומדת בכיתה רגילה. בנוסף, האב מגיע. היא נעזרת במחשב. " +
      "יצוין כי היא שקטה בכיתה. עוד עולה כי היא חרדה ממבחנים. היא פעילה בהפסקות."],
    // A sentence with a subject of its own and no noun start gets no opener.
    ["מתקש בקריאה\nהמורה מדווחת על שיפור\nכאשר יש עזרה\nלא מכין שיעורים", { g: "m", name: "" },
      "התלמיד מתקש בקריאה. המורה מדווחת על שיפור, כאשר יש עזרה. בנוסף, הוא לא מכין שיעורים."],
    // Sentences neither subject-less nor noun-started get no opener; "יש לה" starts a subject-less one.
    ["בנוסף יש עזרה\nעוד דבר\nיש לה חברות", noa, "בנוסף יש עזרה. עוד דבר. בנוסף, נועה יש לה חברות."],
    // Decimal numbers stay whole; a final part ending in a colon is kept.
    ["ממוצע 2.5 בחשבון\nנעזרת ב:", noa, "ממוצע 2.5 בחשבון. כמו כן, נועה נעזרת ב:"],
    // The user's own alternatives and fields are filled too.
    ["{שם} [שמח|שמחה] ללמוד", { g: "m", name: "דני" }, "דני שמח ללמוד."],
  ];
  for (const [raw, s, want] of rows) assert.equal(Core.styleNotes(raw, s), want, JSON.stringify(raw));
});

test("baseline: the worked examples and its sentence rules", () => {
  const read = (over) => Core.area(Object.assign({ d: "read" }, over));
  const rows = [
    [read({ str: [0, 1], dif: [0], raw: TIDY_IN }), dana,
      "דנה מכירה את כל האותיות והתנועות וקוראת מילים בנות הברה אחת ושתיים. " +
      "עם זאת, היא מבלבלת בין אותיות דומות (ב/כ, ד/ר, ה/ח, ס/ם). בנוסף: קוראת לאט. מתוסכלת מול הכיתה. צריכה עידוד."],
    [read({ dif: [2, 0] }), dana, "דנה קוראת בקצב איטי מאוד ובהברות מקוטעות ומבלבלת בין אותיות דומות (ב/כ, ד/ר, ה/ח, ס/ם)."],
    [read({}), dana, ""],
    [read({ raw: TIDY_IN }), dana, TIDY_OUT],
    [read({ dif: [0] }), boy, "התלמיד מבלבל בין אותיות דומות (ב/כ, ד/ר, ה/ח, ס/ם)."],
    [read({ dif: [0] }), undefined, "התלמידה מבלבלת בין אותיות דומות (ב/כ, ד/ר, ה/ח, ס/ם)."],
    // Order of marking, not library order; a fraction names nothing.
    [read({ str: [1, 0, 0.5] }), dana, "דנה קוראת מילים בנות הברה אחת ושתיים ומכירה את כל האותיות והתנועות."],
    [read({ str: [0.5], dif: [1.5] }), dana, ""],
  ];
  for (const [a, s, want] of rows) assert.equal(Core.baseline(a, s), want, JSON.stringify([a.str, a.dif, a.raw]));
  const boyRead = Core.baseline(read({ str: [0], dif: [0] }), { g: "m", name: "דן" });
  assert.equal(boyRead, "דן מכיר את כל האותיות והתנועות. עם זאת, הוא מבלבל בין אותיות דומות (ב/כ, ד/ר, ה/ח, ס/ם).");
});

test("goal and the choice between automatic and edited texts", () => {
  const a = Core.area({ d: "read", goalI: 0, dif: [0] });
  const auto = "נועה תקרא טקסט מנוקד ברמת כיתה ד׳ בשטף ובדיוק.";
  assert.equal(Core.goalText(a, noa), auto);
  assert.equal(Core.goalText(Object.assign({}, a, { goalI: 0.5 }), noa), "");
  const cases = [
    // baseAuto, base, goalAuto, goal, shows the user's texts
    [true, "", true, "", false],
    [true, "שלי", true, "שלי", false],
    [false, "", false, "", false], // emptied: back to the formulated text
    [false, "שלי", false, "שלי", true],
  ];
  for (const [ba, b, ga, gl, own] of cases) {
    const x = Object.assign({}, a, { baseAuto: ba, base: b, goalAuto: ga, goal: gl });
    assert.equal(Core.baseOf(x, noa), own ? "שלי" : Core.baseline(a, noa));
    assert.equal(Core.goalOf(x, noa), own ? "שלי" : auto);
  }
});

test("autoObjs: which objectives, in which order", () => {
  const rows = [
    // domain, marked difficulties, objective ids
    ["read", [3, 4, 0], ["o3", "o1", "o2"]],
    ["read", [0, 1, 2, 3, 4, 5, 6, 7], ["o1", "o2", "o4", "o3", "o5", "o7"]],
    ["read", [], ["o1", "o2", "o3"]],
    ["read", [7, 7, 7], ["o6", "o1", "o2"]],
    ["social", [1, 5], ["s2", "s1", "s3"]],
    ["eng", [], ["n1", "n2", "n3"]],
    ["spell", [4, 3], ["s5", "s4", "s1"]],
  ];
  const s = plan({}, ["tm"]);
  for (const [d, dif, ids] of rows) {
    const a = Core.area({ d, dif });
    assert.deepEqual(a.dif, dif, "difficulties survive normalising");
    assert.deepEqual(Core.autoObjs(a, s).map((o) => o.lib), ids, `${d} ${dif}`);
  }
  // A difficulty index that names no entry is skipped.
  const frac = Core.area({ d: "read" });
  frac.dif = [2.5, 6, 99, -1];
  assert.deepEqual(Core.autoObjs(frac, s).map((o) => o.lib), ["o7", "o1", "o2"]);
});

test("autoObjs and libObj: the records they make", () => {
  const s = plan({ name: "דנה כהן", to: "" }, ["tm", "mc", "kl", "tm"]);
  const a = Core.area({ d: "read", dif: [3, 4, 0] });
  const objs = Core.autoObjs(a, s);
  const D = Core.dom("read");
  for (const o of objs) {
    const lo = Core.byId(D.obj, o.lib);
    assert.deepEqual(Core.obj(o), o, "already normalised");
    assert.equal(o.t, Core.g(lo.t, s));
    assert.equal(o.m, Core.g(lo.m, s));
    assert.equal(o.when, "בעוד 3 חודשים");
    assert.deepEqual(Object.keys(o.meth), s.staff.map((m) => m.id));
  }
  assert.equal(new Set(objs.map((o) => o.id)).size, 3);
  assert.equal(objs[0].t, "לקרוא מילים ומשפטים במדויק, בלי להשמיט, להוסיף או לנחש.");
  assert.equal(objs[1].m, "ב-90% דיוק");
  const [tm1, mc, kl, tm2] = s.staff.map((m) => m.id);
  assert.equal(objs[1].meth[tm1], "משחקי מיון והתאמה של אותיות דומות, כרטיסיות עם סימני זיכרון חזותיים וקריאה חוזרת של מילים מזוגות מינימליים.");
  assert.equal(objs[1].meth[tm2], objs[1].meth[tm1], "same role, same method");
  assert.equal(objs[1].meth[mc], Core.byId(D.obj, "o1").meth.mc, "the objective's own method for the role");
  assert.equal(objs[0].meth[kl], "חיזוק המודעות הפונולוגית: פירוק וצירוף צלילים והברות.");

  // libObj takes the position after the objectives already there; o8 has a
  // method of its own for kl.
  a.objs = objs;
  const extra = Core.libObj(a, "o8", plan({ to: "2026-06-30" }, ["kl"]));
  assert.equal(extra.lib, "o8");
  assert.equal(extra.when, "30.06.2026");
  assert.deepEqual(Object.values(extra.meth), [Core.byId(D.obj, "o8").meth.kl]);
  assert.equal(Core.autoObjs(a, s).length, 3, "autoObjs builds anew, the caller replaces");

  // The measure of l4 in "study" follows the pupil's gender.
  const study = Core.area({ d: "study" });
  assert.equal(Core.libObj(study, "l4", plan({ g: "f" })).m, "3 מתוך 4 מבחנים, לפי דיווחה");
  assert.equal(Core.libObj(study, "l4", plan({ g: "m" })).m, "3 מתוך 4 מבחנים, לפי דיווחו");
});

test("methods: the objective's own first, else the pool in rotation without repeats in the area", () => {
  const D = Core.dom("read");
  const kl = D.meth.kl, yz = LIB.GEN.yz, tm = LIB.GEN.tm;
  const o = (id) => Core.byId(D.obj, id);
  // Called alone, the pool rotates by position (o1 has no kl or yz method of its own).
  const rows = [
    // member, library objective, positions 0..3
    [{ role: "kl" }, o("o1"), [kl[0], kl[1], kl[0], kl[1]]],
    [{ role: "yz" }, o("o1"), [yz[0], yz[1], yz[2], yz[0]]],
    [{ role: "tm" }, null, [tm[0], tm[1], tm[2], tm[0]]],
    [{ role: "tm" }, o("o1"), Array(4).fill(o("o1").tm)],
    [{ role: "mc" }, o("o1"), Array(4).fill(Core.g(o("o1").meth.mc, noa))],
    [{ role: "kl" }, o("o5"), Array(4).fill(o("o5").meth.kl)],
  ];
  for (const [m, lo, want] of rows) {
    assert.deepEqual([0, 1, 2, 3].map((i) => Core.methFor(m, lo, i, D, noa)), want, m.role + " " + (lo && lo.id));
  }
  // Texts already used in the area are skipped; a used-up pool gives nothing.
  assert.equal(Core.methFor({ role: "kl" }, o("o1"), 0, D, noa, [kl[0]]), kl[1]);
  assert.equal(Core.methFor({ role: "kl" }, o("o1"), 0, D, noa, kl.slice()), "");
  assert.equal(Core.methFor({ role: "kl" }, o("o5"), 0, D, noa, [o("o5").meth.kl]), o("o5").meth.kl, "an own method is never skipped");

  // Through autoObjs in "math": the parents' methods fit each objective (no
  // multiplication game for addition facts), and no member repeats a method.
  const s = plan({}, ["tm", "mc", "hr", "kl", "yz"]);
  const [tmId, mcId, hrId, klId, yzId] = s.staff.map((m) => m.id);
  const M = Core.dom("math");
  const math = Core.autoObjs(Core.area({ d: "math", dif: [0, 1, 2, 3, 4] }), s);
  assert.deepEqual(math.map((x) => x.lib), ["m1", "m2", "m3", "m4", "m5"]);
  assert.equal(math[0].meth[hrId], Core.byId(M.obj, "m1").meth.hr);
  assert.doesNotMatch(math[0].meth[hrId], /כפל/);
  for (const id of [tmId, mcId, hrId, klId, yzId]) {
    const texts = math.map((x) => x.meth[id]).filter(Boolean);
    assert.equal(new Set(texts).size, texts.length, "a method repeats for " + id);
  }
  // kl has no pool in "math": the generic three, then nothing.
  assert.deepEqual(math.map((x) => x.meth[klId]), [LIB.GEN.kl[0], LIB.GEN.kl[1], LIB.GEN.kl[2], "", ""]);
  // read: o2 and o4 have kl methods of their own, o1 and o3 share the pool of two.
  const r = plan({}, ["kl"]);
  const read = Core.autoObjs(Core.area({ d: "read", dif: [0, 1, 2, 3, 7] }), r);
  assert.deepEqual(read.map((x) => x.lib), ["o1", "o2", "o4", "o3", "o6"]);
  assert.deepEqual(read.map((x) => x.meth[r.staff[0].id]), [kl[0], o("o2").meth.kl, o("o4").meth.kl, kl[1], ""]);
});

test("periodMonths", () => {
  assert.equal(Core.periodMonths(plan({ to: "2026-06-30" })), "30.06.2026");
  assert.equal(Core.periodMonths(plan({ to: "" })), "בעוד 3 חודשים");
  assert.equal(Core.periodMonths(undefined), "בעוד 3 חודשים");
});

test("fillMeth fills missing methods and keeps written ones", () => {
  const s = plan({}, ["tm", "mc"]);
  const a = Core.area({ d: "read", dif: [0] });
  a.objs = Core.autoObjs(a, s);
  const [tm, mc] = s.staff.map((m) => m.id);
  a.objs[0].meth[mc] = "שלי";
  a.objs[1].meth[tm] = "";
  a.objs.push(Core.obj({ t: "יעד חופשי", when: "x", meth: { [tm]: "", [mc]: "" } }));
  s.staff.push(Core.staff({ role: "kl" }));
  const kl = s.staff[2].id;
  const before = JSON.parse(JSON.stringify(a.objs));
  Core.fillMeth(a, s);
  const D = Core.dom("read");
  // The new member: o2's own kl method, read's two pool methods round it,
  // then nothing for the free objective, never a repeat.
  assert.deepEqual(a.objs.map((o) => o.lib), ["o1", "o2", "o3", ""]);
  assert.deepEqual(a.objs.map((o) => o.meth[kl]), [D.meth.kl[0], Core.byId(D.obj, "o2").meth.kl, D.meth.kl[1], ""]);
  assert.equal(a.objs[0].meth[mc], "שלי");
  assert.equal(a.objs[0].meth[tm], before[0].meth[tm]);
  assert.equal(a.objs[1].meth[tm], Core.byId(D.obj, a.objs[1].lib).tm);
  assert.equal(a.objs[3].meth[tm], LIB.GEN.tm[0], "free objective: generic teacher's method at its position");
  assert.equal(a.objs[3].meth[mc], Core.g(D.meth.mc[0], s), "free objective: the pool, at its position");
  assert.equal(a.objs[3].t, "יעד חופשי");
  // The empty ones stay empty when filled again, and nothing written moves.
  const once = JSON.stringify(a.objs);
  Core.fillMeth(a, s);
  assert.equal(JSON.stringify(a.objs), once);
});

test("baseline: difficulties that share their first word say it once, and no chain of ו", () => {
  const rows = [
    // domain, strengths, difficulties, pupil, baseline
    ["read", [], [1, 5, 6], dana,
      "דנה מתקשה בצירוף אותיות לכדי הברה ומילה, בקריאת מילים ארוכות (3 הברות ומעלה) וכן בקריאה ללא ניקוד."],
    // The group stands where its first member was marked.
    ["read", [], [0, 1, 7, 6], dana,
      "דנה מבלבלת בין אותיות דומות (ב/כ, ד/ר, ה/ח, ס/ם), מתקשה בצירוף אותיות לכדי הברה ומילה וכן בקריאה ללא ניקוד ומאבדת את המקום בשורה."],
    // Inside a group any inner ו leads to וכן; after it the next phrase takes a plain ו.
    ["write", [], [0, 7, 4], dana,
      "דנה מתקשה בתכנון ובארגון הרעיונות לפני הכתיבה וכן בכתיבת חיבור טיעוני בן כמה פסקאות ומשמיטה סימני פיסוק או משתמשת בהם שלא במקומם."],
    // A phrase with a second verb of its own comes after וכן.
    ["motor", [], [0, 3], { g: "m", name: "דן" }, "דן אוחז בעיפרון באחיזה לא יעילה וכן מעתיק מהלוח באיטיות ומשמיט מילים."],
    ["motor", [], [3, 0], { g: "m", name: "דן" }, "דן מעתיק מהלוח באיטיות ומשמיט מילים וכן אוחז בעיפרון באחיזה לא יעילה."],
    // Words spelled alike in both genders group as well; a chain inside a group uses וכן too.
    ["lang", [], [0, 1], noa, "נועה מתקשה בהבנת הוראות מורכבות בנות כמה שלבים וכן בשליפת מילים ומחליפה אותן במילים כלליות."],
    // A phrase with a second verb goes last in its group, whatever the order of marking.
    ["lang", [], [1, 0], noa, "נועה מתקשה בהבנת הוראות מורכבות בנות כמה שלבים וכן בשליפת מילים ומחליפה אותן במילים כלליות."],
    // Parts with ל and parts with ב are listed each kind together, and the kinds meet at וכן.
    ["early", [0, 2, 4], [], noa, "נועה מזהה חרוז ומציעה מילה מתחרזת, מזהה את הצליל הפותח של מילה ומגלה עניין בספרים ובכתוב."],
    ["attn", [], [0, 4, 7], noa, "נועה מתקשה להתחיל משימה עצמאית בלי עזרה צמודה וכן במעברים בין פעילויות ובין שיעורים וכן מביאה את הציוד הנדרש __ ימים מתוך 5."],
    ["attn", [], [0, 4, 1], noa, "נועה מתקשה להתחיל משימה עצמאית בלי עזרה צמודה, להתמיד במשימה יותר מכמה דקות וכן במעברים בין פעילויות ובין שיעורים."],
    // Parts that go on with neither ב nor ל never share the word.
    ["early", [0, 2], [], noa, "נועה מזהה חרוז ומציעה מילה מתחרזת וכן מזהה את הצליל הפותח של מילה."],
    ["comp", [], [0, 4, 7], noa, "נועה מתקשה באיתור מידע מפורש בטקסט, בהבנת מאמר עיוני ובזיהוי עמדת הכותב וכן לספר מחדש את הנקרא ברצף ובמילים שלה."],
    // Strengths group the same way; phrases that open with a plain word never group.
    ["emo", [0, 1], [], { g: "m", name: "" }, "התלמיד מזהה רגשות ומכנה אותם בשמם וכן פונה למבוגר ומבקש עזרה בעת הצורך."],
    ["attn", [], [2, 2], noa, "נועה לעיתים קרובות שוכחת ציוד ושיעורי בית ולעיתים קרובות שוכחת ציוד ושיעורי בית."],
    ["math", [], [0, 2], noa, "נועה עדיין סופרת על האצבעות גם בתרגילים פשוטים ומבלבלת בין סימני הפעולות."],
  ];
  for (const [d, str, dif, s, want] of rows) assert.equal(Core.baseline(Core.area({ d, str, dif }), s), want, `${d} ${str} ${dif}`);
});

test("measured blanks stay in the baseline until the teacher writes the number", () => {
  const s = { g: "m", name: "יוסי" };
  const a = Core.area({ d: "read", dif: [8] });
  const base = Core.baseline(a, s);
  assert.equal(base, "יוסי קורא __ מילים נכונות בדקה בטקסט מנוקד מוכר.");
  assert.equal(Core.blanks(base), 1);
  const emo = Core.baseline(Core.area({ d: "emo", str: [0], dif: [4] }), noa);
  assert.equal(emo, "נועה מזהה רגשות ומכנה אותם בשמם. עם זאת, היא מתפרצת בכעס __ פעמים בשבוע בממוצע.");
  // The objective it leads to measures against that baseline.
  const [o] = Core.autoObjs(a, plan({ g: "m" }, ["tm"]));
  assert.deepEqual([o.lib, o.m], ["o4", "תוספת של 20% במילים הנכונות לדקה"]);
  // Filled in by the teacher, the text is the user's and holds no blank.
  assert.equal(Core.blanks(Core.baseOf(Object.assign({}, a, { baseAuto: false, base: base.replace("__", "42") }), s)), 0);
});

test("notes and background: slash forms take the pupil's gender and get their subject", () => {
  const boy = { g: "m", name: "יונתן לוי" };
  const rows = [
    // text, pupil, styleNotes
    ["אובחן/ה בכיתה ב׳\nזקוק/ה לתיווך\nכותב / ת לאט", noa, "נועה אובחנה בכיתה ב׳. כמו כן, היא זקוקה לתיווך. בנוסף, היא כותבת לאט."],
    ["אובחן/ה בכיתה ב׳\nזקוק/ה לתיווך\nכותב / ת לאט", boy, "יונתן אובחן בכיתה ב׳. כמו כן, הוא זקוק לתיווך. בנוסף, הוא כותב לאט."],
    ["הופנה/תה לאבחון. נהנה/ית מהצלחה", noa, "נועה הופנתה לאבחון. נהנית מהצלחה."],
    ["מתקשה/ה לעבוד בעצמו/ה\nהוא/היא מוכן/ה לנסות", noa, "נועה מתקשה לעבוד בעצמה. היא מוכנה לנסות."],
    // Letter pairs and fractions stay as written.
    ["מבלבלת ב/כ ו-ט/ת, פתרה 3/4", noa, "מבלבלת ב/כ ו-ט/ת, פתרה 3/4."],
  ];
  for (const [t, s, want] of rows) assert.equal(Core.styleNotes(t, s), want, t);
  // The raw notes of an area are tidied the same way, without a subject.
  assert.equal(Core.baseline(Core.area({ d: "read", raw: "אובחן/ה בכיתה א׳" }), noa), "אובחנה בכיתה א׳.");
});

test("objectives that a marked strength makes pointless are not built", () => {
  const s = plan({}, ["tm"]);
  const rows = [
    // domain, strengths, difficulties, objective ids
    ["math", [], [0], ["m1", "m2", "m3"]],
    ["math", [2], [0], ["m2", "m3", "m4"]], // m1 adds facts the pupil already retrieves
    ["math", [2, 1], [0, 1], ["m3", "m4", "m5"]],
    ["comp", [0], [0, 6, 1], ["c2", "c3", "c4"]],
    ["motor", [0], [0, 1], ["f2", "f3", "f4"]],
    ["early", [0, 1], [0, 1, 2], ["e3", "e4", "e5"]],
    ["kodesh", [0, 1, 3], [], ["k2", "k3", "k6"]],
  ];
  for (const [d, str, dif, ids] of rows) {
    assert.deepEqual(Core.autoObjs(Core.area({ d, str, dif }), s).map((o) => o.lib), ids, `${d} ${str} ${dif}`);
  }
  // The user may still add such an objective from the library.
  assert.equal(Core.libObj(Core.area({ d: "math", str: [2] }), "m1", s).lib, "m1");
});

test("every library text formulates cleanly for both genders", () => {
  const pupils = [{ g: "f", name: "נועה", grade: "ד׳" }, { g: "m", name: "", grade: "" }];
  const left = /\[[^\]|]*\|[^\]]*\]|\{שם\}|\{כיתה\}/;
  for (const D of LIB.DOMAINS) {
    for (const s0 of pupils) {
      const s = plan(s0, LIB.ROLES.map((r) => r.k));
      const a = Core.area({ d: D.id, str: D.str.map((_, i) => i), dif: D.dif.map((_, i) => i) });
      const base = Core.baseline(a, s);
      assert.ok(base.startsWith((s0.name || "התלמיד" + (s0.g === "f" ? "ה" : "")) + " "), base);
      assert.ok(!left.test(base), `${D.id}: ${base}`);
      for (let gi = 0; gi < D.goals.length; gi++) {
        const goal = Core.goalText(Object.assign({}, a, { goalI: gi }), s);
        assert.ok(goal && !left.test(goal), `${D.id} goal ${gi}: ${goal}`);
      }
      // Each difficulty alone leads to its own objective first, then make-weights.
      D.dif.forEach(([, id], i) => {
        const objs = Core.autoObjs(Core.area({ d: D.id, dif: [i] }), s);
        assert.deepEqual(objs.map((o) => o.lib)[0], id);
        assert.equal(objs.length, 3);
      });
      // With every difficulty and no strength marked, three to six objectives.
      const all = Core.autoObjs(Object.assign({}, a, { str: [] }), s);
      assert.ok(all.length >= 3 && all.length <= 6, D.id);
      for (const o of all) {
        assert.ok(Core.byId(D.obj, o.lib), `${D.id} ${o.lib}`);
        for (const t of [o.t, o.m]) assert.ok(t && !left.test(t), `${D.id} ${o.lib}: ${t}`);
        for (const t of Object.values(o.meth)) assert.ok(!left.test(t), `${D.id} ${o.lib}: ${t}`);
      }
      // The teacher, the homeroom teacher and the parents always have a method,
      // and no member has the same one twice in the area.
      for (const m of s.staff) {
        const texts = all.map((o) => o.meth[m.id]);
        if (["tm", "mc", "hr"].includes(m.role)) assert.ok(texts.every(Boolean), `${D.id} ${m.role}: ${texts}`);
        const some = texts.filter(Boolean);
        assert.equal(new Set(some).size, some.length, `${D.id} ${m.role} repeats: ${some}`);
      }
    }
  }
});
