// A plan's content for output (Core.content) over the sample plans in
// tests/fixtures/plans: titles and orientation, details and the period,
// the standard part (staff captions, methods per member, signatures) and
// the integrative part (main and other columns, teachers, summaries,
// signatures), as the printed layouts and the Word model both receive it.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { Core } = require("./load.js");

const FIX = path.join(__dirname, "..", "fixtures", "plans");
const fixture = (name) => JSON.parse(fs.readFileSync(path.join(FIX, name + ".json"), "utf8"));
// Values made in the bundle's own context, as plain values of this one.
const plain = (x) => JSON.parse(JSON.stringify(x));

// The content of a fixture with optional changes to its settings, orientation or plan.
function view(name, { set = {}, wide, student } = {}) {
  const f = fixture(name);
  return plain(Core.content(Object.assign(f.student, student || {}), Object.assign(f.set, set), wide === undefined ? f.wide : wide));
}

const LOGO = fixture("mixed").set.logo;
const S = (who) => [who, "חתימה:", "תאריך:"];

test("titles, template, orientation, headings and the credit", () => {
  const cases = [
    { name: "full", tpl: "std", wide: true, print: "תח״י - נועה לוי", word: "תח״י - נועה לוי", int: "תח״י אינטגרטיבי", logo: "" },
    { name: "full", wide: false, tpl: "std", print: "תח״י - נועה לוי", word: "תח״י - נועה לוי", int: "תח״י אינטגרטיבי", logo: "" },
    // Anything but false is landscape.
    { name: "full", wide: null, tpl: "std", print: "תח״י - נועה לוי", word: "תח״י - נועה לוי", int: "תח״י אינטגרטיבי", logo: "" },
    // The integrative template is landscape whatever the orientation says.
    { name: "mixed", wide: false, tpl: "int", print: "תח״י - איתי ברק", word: "תח״י - איתי ברק", int: "תוכנית שילוב אישית", logo: LOGO, want: true },
    { name: "mixed", set: { tpl: "std" }, wide: false, tpl: "std", print: "תח״י - איתי ברק", word: "תח״י - איתי ברק", int: "תוכנית שילוב אישית", logo: LOGO },
    // Without a name the printed title says "תלמיד" and the Word title nothing.
    { name: "nostaff", tpl: "std", wide: true, print: "תח״י - תלמיד", word: "תח״י - ", int: "תח״י אינטגרטיבי", logo: "" },
    // Settings are normalised: "INT" is the standard template, a GIF logo is dropped.
    { name: "mixed", set: { tpl: "INT", logo: "data:image/gif;base64,R0lGODlhAQABAAAAACw=" }, wide: false, tpl: "std",
      print: "תח״י - איתי ברק", word: "תח״י - איתי ברק", int: "תוכנית שילוב אישית", logo: "" }
  ];
  for (const c of cases) {
    const label = c.name + " " + JSON.stringify(c.set || {}) + " wide=" + c.wide;
    const v = view(c.name, c);
    assert.deepEqual([v.tpl, v.wide], [c.tpl, c.want === undefined ? c.wide !== false : c.want], label);
    assert.deepEqual([v.title.print, v.title.word], [c.print, c.word], label);
    assert.equal(v.credit, Core.CREDIT, label);
    assert.equal(v.std.heading, "תוכנית חינוכית יחידנית (תח״י)", label);
    assert.deepEqual([v.int.heading, v.int.logo], [c.int, c.logo], label);
  }
});

test("details pairs and the period, empty values left out", () => {
  const full = [["שם התלמידה", "נועה לוי"], ["כיתה", "ד׳"], ["בית הספר", "בית הספר אלון"], ["שנת הלימודים", "תשפ״ו"],
    ["תקופת התוכנית", "01.09.2025 עד 30.06.2026"], ["תאריך הכתיבה", "15.10.2025"], ["נכתב על ידי", "מירב כהן"]];
  const cases = [
    { name: "full", pairs: full, school: "בית הספר אלון", year: "תשפ״ו" },
    { name: "mixed", school: "בית הספר הגפן", year: "תשפ״ו",
      pairs: [["שם התלמיד", "איתי ברק"], ["כיתה", "ב׳"], ["בית הספר", "בית הספר הגפן"], ["שנת הלימודים", "תשפ״ו"],
        ["תקופת התוכנית", "01.09.2025"], ["תאריך הכתיבה", "20.09.2025"], ["נכתב על ידי", "שירה גל"]] },
    { name: "nostaff", school: "בית הספר התמר", year: "תשפ״ו",
      pairs: [["בית הספר", "בית הספר התמר"], ["שנת הלימודים", "תשפ״ו"], ["תקופת התוכנית", "01.09.2025 עד 30.06.2026"],
        ["תאריך הכתיבה", "01.10.2025"], ["נכתב על ידי", "ליאת"]] },
    { name: "noareas", school: "", year: "",
      pairs: [["שם התלמידה", "מאיה"], ["כיתה", "ו׳"], ["תקופת התוכנית", "01.09.2025"], ["תאריך הכתיבה", "01.09.2025"]] },
    // Dates that are not year-month-day are shown as they are.
    { name: "full", student: { from: "1.9.25", to: "סוף השנה", date: "x" }, school: "בית הספר אלון", year: "תשפ״ו",
      pairs: full.slice(0, 4).concat([["תקופת התוכנית", "1.9.25 עד סוף השנה"], ["תאריך הכתיבה", "x"], ["נכתב על ידי", "מירב כהן"]]) },
    // "g" other than exactly "m" is a girl.
    { name: "full", student: { g: "M", grade: "", writer: 0 }, school: "בית הספר אלון", year: "תשפ״ו",
      pairs: [full[0], full[2], full[3], full[4], full[5]] }
  ];
  for (const c of cases) {
    const label = c.name + " " + JSON.stringify(c.student || {});
    const v = view(c.name, c);
    assert.deepEqual(v.std.details, c.pairs, label);
    assert.deepEqual(plain(Core.details(Core.student(Object.assign(fixture(c.name).student, c.student)))), c.pairs, label);
    assert.deepEqual([v.std.school, v.std.year], [c.school, c.year], label);
  }
});

test("standard part: team and notes, staff captions, methods per member, signatures", () => {
  const full = fixture("full").student;
  const cases = [
    {
      name: "full",
      team: ["הצוות המטפל", "מורה להוראה מתקנת (מירב כהן) · מחנכת (רונית) · הורים"], notes: ["רקע כללי", full.notes],
      head: ["יעד", "דרכי עבודה: מורה להוראה מתקנת (מירב כהן)", "דרכי עבודה: מחנכת (רונית)", "דרכי עבודה: הורים", "מדד הצלחה", "מועד הערכה"],
      titles: ["1. קריאה: פענוח ושטף", "2. חשבון: מושגי יסוד ופעולות", "3. קשב, ריכוז והתארגנות"],
      // Numbered objective, each member's method in staff order ("" when none), measure, time.
      rows: [
        ["1. לקרוא טקסט מנוקד תואם גיל בקצב של 60 מילים בדקה", "קריאה חוזרת מתוזמנת עם טבלת התקדמות, שלוש פעמים בשבוע.",
          "הימנעות מקריאה בקול ללא הכנה מוקדמת.", "עשר דקות קריאה משותפת בערב.", "60 מילים בדקה ב-95% דיוק", "דצמבר 2025"],
        ["2. להבחין בין אותיות דומות (ב/כ, ד/ר, ה/ח) בקריאת מילים", "תרגול ממוקד של זוגות אותיות בעזרת כרטיסיות והמחשה.",
          "סימון אותיות דומות בצבעים בדפי העבודה.", "", "ב-90% דיוק", "נובמבר 2025"],
        ["3. לקרוא משפט לא מנוקד קצר ולהבין אותו", "", "", "", "3 מתוך 4 משפטים", "מרץ 2026"]
      ],
      counts: [3, 2, 0],
      // A parent on the staff signs as a member; no extra parents cell.
      sig: [S("מורה להוראה מתקנת (מירב כהן)"), S("מחנכת (רונית)"), S("הורים")]
    },
    {
      // Parents first in staff order stay first; a method keyed to nobody on the staff is not shown.
      name: "mixed", set: { tpl: "std" },
      team: ["הצוות המטפל", "הורים · מורה להוראה מתקנת (שירה גל) · מחנך (יואב) · קלינאית תקשורת"], notes: null,
      head: ["יעד", "דרכי עבודה: הורים", "דרכי עבודה: מורה להוראה מתקנת (שירה גל)", "דרכי עבודה: מחנך (יואב)",
        "דרכי עבודה: קלינאית תקשורת", "מדד הצלחה", "מועד הערכה"],
      titles: ["1. קריאה: פענוח ושטף", "2. חשבון: מושגי יסוד ופעולות"],
      rows: [
        ["1. לזהות את כל האותיות וצליליהן", "משחק אותיות קצר בבית.", "לימוד שיטתי של אות וצליל.", "חזרה על האות השבועית בכיתה.",
          "תרגול מודעות פונולוגית.", "ב-100%", "נובמבר 2025"],
        ["2. לצרף עיצור ותנועה לצירוף", "", "צירופים בכרטיסיות.", "", "הפרדת צלילים במילה.", "", "ינואר 2026"],
        ["3. לקרוא מילים בנות שתי הברות", "", "", "", "", "40 צירופים בדקה", ""]
      ],
      counts: [3, 0],
      sig: [S("הורים"), S("מורה להוראה מתקנת (שירה גל)"), S("מחנך (יואב)"), S("קלינאית תקשורת")]
    },
    {
      name: "nostaff", team: null, notes: null, head: ["יעד", "מדד הצלחה", "מועד הערכה"],
      titles: ["1. חשבון: מושגי יסוד ופעולות"], rows: [["1. לספור קדימה ואחורה עד 100", "ללא טעויות", "דצמבר 2025"]],
      counts: [1], sig: [S("הורים")]
    },
    {
      name: "noareas", team: ["הצוות המטפל", "מורה להוראה מתקנת · יועצת (עדי)"], notes: ["רקע כללי", "רקע קצר."],
      head: ["יעד", "דרכי עבודה: מורה להוראה מתקנת", "דרכי עבודה: יועצת (עדי)", "מדד הצלחה", "מועד הערכה"],
      titles: [], rows: null, counts: [], sig: [S("מורה להוראה מתקנת"), S("יועצת (עדי)"), S("הורים")]
    }
  ];
  for (const c of cases) {
    const s = view(c.name, c).std;
    assert.deepEqual([s.team, s.notes], [c.team, c.notes], c.name);
    assert.deepEqual(s.head, c.head, c.name);
    assert.deepEqual(s.areas.map((a) => a.title), c.titles, c.name);
    assert.deepEqual(s.areas.map((a) => a.rows.length), c.counts, c.name);
    if (c.rows) assert.deepEqual(s.areas[0].rows, c.rows, c.name);
    for (const a of s.areas) for (const r of a.rows) assert.equal(r.length, s.head.length, c.name);
    assert.deepEqual(s.signatures, c.sig, c.name);
  }
  // A method for a member who is no longer on the staff is left out.
  const s = view("full", { student: { staff: full.staff.slice(0, 1) } }).std;
  assert.deepEqual(s.areas[0].rows[0], ["1. לקרוא טקסט מנוקד תואם גיל בקצב של 60 מילים בדקה",
    "קריאה חוזרת מתוזמנת עם טבלת התקדמות, שלוש פעמים בשבוע.", "60 מילים בדקה ב-95% דיוק", "דצמבר 2025"]);
  assert.deepEqual(s.signatures, [S("מורה להוראה מתקנת (מירב כהן)"), S("הורים")]);
});

test("integrative part: main and other columns, teachers, summaries, signatures", () => {
  const TAIL = ["אחר", "הערכה מעצבת", "הערכה מסכמת"];
  const cases = [
    {
      // Parents never get a main column: tm and mc are main; hr and kl share "אחר",
      // each by label (not name) and only where they have a method.
      name: "mixed", main: ["מורה להוראה מתקנת", "מחנך"], teachers: "שירה גל, יואב",
      rows: [
        { t: "לזהות את כל האותיות וצליליהן", main: ["לימוד שיטתי של אות וצליל.", "חזרה על האות השבועית בכיתה."],
          rest: [["הורים", "משחק אותיות קצר בבית."], ["קלינאית תקשורת", "תרגול מודעות פונולוגית."]], summary: "ב-100% · נובמבר 2025" },
        { t: "לצרף עיצור ותנועה לצירוף", main: ["צירופים בכרטיסיות.", ""], rest: [["קלינאית תקשורת", "הפרדת צלילים במילה."]], summary: "ינואר 2026" },
        { t: "לקרוא מילים בנות שתי הברות", main: ["", ""], rest: [], summary: "40 צירופים בדקה" }
      ],
      sig: [S("מורה להוראה מתקנת (שירה גל)"), S("מחנך (יואב)"), S("קלינאית תקשורת"), ["חתימת הורים:", "תאריך:"]]
    },
    {
      // Only the first two non-parents are main; the third joins the parents in "אחר", in staff order.
      name: "mixed", student: { staff: [{ id: "c", role: "mc", label: "מחנך" }, { id: "h", role: "hr" }, { id: "k", role: "kl", name: "דנה" },
        { id: "t", role: "tm" }] },
      main: ["מחנך", "קלינאית תקשורת"], teachers: "דנה",
      rows: [
        { t: "לזהות את כל האותיות וצליליהן", main: ["חזרה על האות השבועית בכיתה.", "תרגול מודעות פונולוגית."],
          rest: [["הורים", "משחק אותיות קצר בבית."], ["מורה להוראה מתקנת", "לימוד שיטתי של אות וצליל."]], summary: "ב-100% · נובמבר 2025" },
        { t: "לצרף עיצור ותנועה לצירוף", main: ["", "הפרדת צלילים במילה."], rest: [["מורה להוראה מתקנת", "צירופים בכרטיסיות."]], summary: "ינואר 2026" },
        { t: "לקרוא מילים בנות שתי הברות", main: ["", ""], rest: [], summary: "40 צירופים בדקה" }
      ],
      sig: [S("מחנך"), S("קלינאית תקשורת (דנה)"), S("מורה להוראה מתקנת"), ["חתימת הורים:", "תאריך:"]]
    },
    {
      // Only parents: no main column, "דרכי הוראה" covers "אחר" alone.
      name: "mixed", student: { staff: [{ id: "h", role: "hr", name: "רחל" }] }, main: [], teachers: "רחל",
      rows: [
        { t: "לזהות את כל האותיות וצליליהן", main: [], rest: [["הורים", "משחק אותיות קצר בבית."]], summary: "ב-100% · נובמבר 2025" },
        { t: "לצרף עיצור ותנועה לצירוף", main: [], rest: [], summary: "ינואר 2026" },
        { t: "לקרוא מילים בנות שתי הברות", main: [], rest: [], summary: "40 צירופים בדקה" }
      ],
      sig: [["חתימת הורים:", "תאריך:"]]
    },
    {
      // No staff: the writer is the teacher.
      name: "nostaff", main: [], teachers: "ליאת",
      rows: [{ t: "לספור קדימה ואחורה עד 100", main: [], rest: [], summary: "ללא טעויות · דצמבר 2025" }],
      sig: [["חתימת הורים:", "תאריך:"]]
    },
    {
      // Nobody named and no writer: the teacher cell stays empty.
      name: "noareas", student: { areas: [{ id: "a", d: "math" }], staff: [{ id: "s1", role: "tm" }, { id: "s2", role: "yz" }] },
      main: ["מורה להוראה מתקנת", "יועצת"], teachers: "", rows: [], sig: [S("מורה להוראה מתקנת"), S("יועצת"), ["חתימת הורים:", "תאריך:"]]
    }
  ];
  for (const c of cases) {
    const label = c.name + " " + JSON.stringify(c.student || "");
    const v = view(c.name, c);
    const n = v.int;
    assert.deepEqual(n.head, [["יעדים", "דרכי הוראה", "בקרה והערכה", "הערות"], c.main.concat(TAIL)], label);
    assert.equal(n.ways, c.main.length + 1, label);
    assert.deepEqual(n.areas[0].rows, c.rows, label);
    assert.equal(n.areas[0].info[1][1][1], c.teachers, label);
    assert.deepEqual(n.boxes, [["הערות ושינויים משמעותיים במהלך השנה", ""], ["המלצות", ""]], label);
    assert.deepEqual(n.signatures, c.sig, label);
    // intCols and restText give the same split.
    const st = Core.student(Object.assign(fixture(c.name).student, c.student));
    const cols = Core.intCols(st);
    assert.deepEqual(plain(cols.main.map((m) => m.label)), c.main, label);
    assert.deepEqual(plain(st.areas[0].objs.map((o) => Core.restText(o, cols.rest))), c.rows.map((r) => r.rest), label);
  }
  // An area without objectives has no rows; a plan without areas has no area pages.
  assert.deepEqual(view("mixed").int.areas.map((a) => a.rows.length), [3, 0]);
  assert.deepEqual(view("noareas").int.areas, []);
});

test("baseline and goal: formulated until the user writes them, the same in both parts", () => {
  for (const name of ["full", "mixed", "nostaff"]) {
    const f = fixture(name);
    const st = Core.student(f.student);
    const v = view(name);
    st.areas.forEach((a, k) => {
      const base = Core.baseOf(a, st), goal = Core.goalOf(a, st), domain = Core.dom(a.d).n;
      assert.deepEqual([v.std.areas[k].base, v.std.areas[k].goal], [["קו בסיס", base], ["מטרת על", goal]], name + " " + k);
      assert.deepEqual(v.int.areas[k].info, [
        [["שם " + (st.g === "m" ? "התלמיד" : "התלמידה") + ":", st.name], ["כיתה:", st.grade], ["שנה״ל:", st.year]],
        [["תחום:", domain], ["מורה:", v.int.areas[k].info[1][1][1]]],
        [["קו בסיס:", base]],
        [["מטרות על:", goal]]
      ], name + " " + k);
    });
  }
  // The user's own baseline is taken as written; an automatic one is formulated from the marks.
  const v = view("full");
  assert.equal(v.std.areas[1].base[1], "נועה מזהה כמויות קטנות ללא ספירה.\nמתקשה בשליפת עובדות חיבור עד 20.");
  assert.ok(v.std.areas[0].base[1].startsWith("נועה "), v.std.areas[0].base[1]);
  const boy = view("full", { student: { name: "יוסי", g: "m" } });
  assert.notEqual(boy.std.areas[0].base[1], v.std.areas[0].base[1]);
  assert.ok(boy.std.areas[0].base[1].startsWith("יוסי "));
  assert.equal(boy.std.areas[1].base[1], v.std.areas[1].base[1]);
});

test("the content is plain data: texts as written, the input untouched, any input accepted", () => {
  const X = "<b>&\"'\n";
  const f = fixture("full");
  for (const k of ["name", "grade", "school", "year", "writer", "notes"]) f.student[k] = X;
  f.student.staff.forEach((m) => { m.label = X; m.name = ""; });
  f.student.areas[0].objs[0].t = X;
  f.set.title = X;
  const copy = JSON.parse(JSON.stringify(f));
  const v = Core.content(f.student, f.set, true);
  assert.deepEqual(f, copy, "input unchanged");
  // Nothing is escaped or dropped: a round trip through JSON keeps the record whole.
  assert.deepEqual(plain(v), plain(Core.content(copy.student, copy.set, true)));
  assert.equal(JSON.stringify(plain(v)), JSON.stringify(v));
  assert.equal(v.title.word, "תח״י - " + X);
  assert.equal(v.std.areas[0].rows[0][0], "1. " + X);
  assert.equal(v.std.team[1], [X, X, X].join(" · "));
  assert.deepEqual([v.std.notes[1], v.int.heading, v.int.areas[0].info[0][0][1]], [X, X, X]);
  for (const bad of [undefined, null, 7, "x", [1]]) {
    const d = plain(Core.content(bad, bad, bad));
    assert.deepEqual([d.tpl, d.wide, d.title.print, d.std.areas, d.int.signatures], ["std", true, "תח״י - תלמיד", [],
      [S("מורה להוראה מתקנת"), S("מחנכת"), ["חתימת הורים:", "תאריך:"]]]);
  }
});

// ---- the check before output ----

// The full plan made complete: every measure, date and method written, the
// baselines the teacher's own with numbers in them, the period closed.
function complete() {
  const st = fixture("full").student;
  st.areas[0].dif = [0];
  st.areas.forEach((a, k) => {
    a.baseAuto = false;
    a.base = "קוראת 20 מילים בדקה בתחום " + (k + 1) + ".";
    a.objs.forEach((o, i) => {
      o.m = o.m || "4 מתוך 5";
      o.when = o.when || "מרץ 2026";
      for (const m of st.staff) o.meth[m.id] = o.meth[m.id] || "דרך עבודה מספר " + (i + 1) + " בתחום " + (k + 1) + " של " + m.id + ".";
    });
  });
  return st;
}

test("the check: a complete plan passes; each fault alone is found, named and placed", () => {
  // A copy of the library in which the reading domain marks strength 1 and difficulty 2 as contradicting.
  const own = require("./load.js").load();
  const read = own.LIB.DOMAINS.findIndex((d) => d.id === "read");
  own.LIB.DOMAINS[read] = Object.assign({}, own.LIB.DOMAINS[read], { contra: [[1, 2], [5, 0]] });
  const check = (st) => plain(own.Core.check(st));
  assert.deepEqual(check(complete()), []);
  assert.deepEqual(plain(Core.check(complete())), [], "the real library");

  const cases = [
    // [what, change, message, place]
    ["no end of period", (s) => { s.to = ""; }, "חסר סוף תקופת התוכנית.", { k: "to" }],
    ["a wrong check digit", (s) => { s.idn = "123456789"; }, "ספרת הביקורת של מספר הזהות לא מתאימה. כדאי לבדוק את המספר.", { k: "idn" }],
    ["letters in the number", (s) => { s.idn = "12a45"; }, "במספר הזהות יש תווים שאינם ספרות.", { k: "idn" }],
    ["no measure", (s) => { s.areas[0].objs[1].m = " "; }, "ביעד 2 בתחום \"קריאה: פענוח ושטף\" חסר מדד הצלחה.", { aid: "a1", oid: "o2", f: "m" }],
    ["no date", (s) => { s.areas[1].objs[0].when = ""; }, "ביעד 1 בתחום \"חשבון: מושגי יסוד ופעולות\" חסר מועד הערכה.", { aid: "a2", oid: "o4", f: "when" }],
    ["a method never written", (s) => { delete s.areas[1].objs[1].meth.s2; },
      "ביעד 2 בתחום \"חשבון: מושגי יסוד ופעולות\" חסרה דרך עבודה של מחנכת (רונית).", { aid: "a2", oid: "o5", sid: "s2" }],
    ["two methods never written", (s) => { delete s.areas[0].objs[0].meth.s1; delete s.areas[0].objs[0].meth.s3; },
      "ביעד 1 בתחום \"קריאה: פענוח ושטף\" חסרות דרכי עבודה של מורה להוראה מתקנת (מירב כהן) והורים.", { aid: "a1", oid: "o1", sid: "s1" }],
    ["no method at all in an objective", (s) => { s.areas[0].objs[2].meth = {}; },
      "ביעד 3 בתחום \"קריאה: פענוח ושטף\" אין אף דרך עבודה.", { aid: "a1", oid: "o3", sid: "s1" }],
    ["a member with no method anywhere", (s) => { s.areas.forEach((a) => a.objs.forEach((o) => { delete o.meth.s3; })); },
      "להורים אין דרך עבודה באף יעד.", { aid: "a1", oid: "o1", sid: "s3" }],
    ["the same sentence twice in one area", (s) => { s.areas[1].objs[1].t = s.areas[1].objs[0].t + " בעל פה"; s.areas[1].objs[0].t += " בעל פה"; },
      "בתחום \"חשבון: מושגי יסוד ופעולות\" אותו משפט חוזר יותר מפעם אחת: \"לשלוף עובדות חיבור וחיסור עד 20 בעל פה\".", { aid: "a2", oid: "o5", f: "t" }],
    ["a contradicting pair marked", (s) => { s.areas[0].str = [1]; s.areas[0].dif = [2]; },
      "בתחום \"קריאה: פענוח ושטף\" סומנו יחד חוזקה וקושי שסותרים זה את זה: \"קוראת מילים בנות הברה אחת ושתיים\" ו\"קוראת בקצב איטי מאוד ובהברות מקוטעות\".",
      { aid: "a1", chip: "d", i: 2 }],
    ["an automatic baseline without a number", (s) => { s.areas[2].baseAuto = true; s.areas[2].str = [0]; },
      "בתחום \"קשב, ריכוז והתארגנות\" קו הבסיס עדיין בנוסח האוטומטי ואין בו אף מספר (מדידה של המצב היום).", { aid: "a3", f: "base" }]
  ];
  for (const [what, change, msg, at] of cases) {
    const st = complete();
    change(st);
    assert.deepEqual(check(st), [{ msg, at }], what);
  }

  // Not faults: a method left empty on purpose (no method for that member), the same
  // sentence in two areas, short repeated fragments, an automatic baseline that carries a
  // number (from the raw notes), a contradicting pair not both marked.
  const st = complete();
  st.areas[0].objs[0].meth.s2 = "";
  st.areas[1].objs[0].t = st.areas[0].objs[0].t;
  st.areas[0].objs[1].t = "כן. " + st.areas[0].objs[1].t;
  st.areas[0].objs[2].t = "כן. " + st.areas[0].objs[2].t;
  st.areas[2].baseAuto = true;
  st.areas[2].raw = "מתרכזת 5 דקות";
  st.areas[0].str = [1];
  st.areas[0].dif = [0];
  assert.deepEqual(check(st), []);

  // Plan order: the details first, then area by area, each area's faults in the order met.
  const many = complete();
  many.areas[1].objs[0].m = "";
  many.to = "";
  many.areas[0].objs[0].when = "";
  assert.deepEqual(check(many).map((f) => f.at.k || f.at.oid), ["to", "o1", "o4"]);
});

test("the parents' page: plain words where the library has them, the school's people, the parents' methods, the next meeting", () => {
  const f = fixture("full");
  const st = f.student;
  // A library objective as the library writes it, and the same one edited by the teacher.
  const lo = Core.dom("read").obj.find((o) => o.id === "o2");
  st.areas[0].objs.push({ id: "p1", lib: "o2", t: Core.g(lo.t, st), m: "", when: "", meth: { s3: "קריאת הברות בבית." } });
  st.areas[0].objs.push({ id: "p2", lib: "o2", t: "לצרף הברות בקצב שלה", m: "", when: "", meth: {} });
  st.nextDate = "2026-01-14";
  const c = plain(Core.content(st, f.set, true)).parents;
  assert.equal(c.heading, "התוכנית של נועה – דף להורים");
  assert.deepEqual(c.areas.map((a) => a.title), ["קריאה", "חשבון", "קשב, ריכוז וסדר"]);
  const objs = c.areas[0].objs;
  assert.equal(objs[3].t, "לחבר אותיות ותנועות להברות ולמילים קצרות.");
  assert.equal(objs[4].t, "לצרף הברות בקצב שלה", "the teacher's own words stay");
  assert.equal(objs[0].t, st.areas[0].objs[0].t, "a free objective as written");
  assert.deepEqual(objs[0].school, ["בבית הספר", "נעבוד על זה עם המורה להוראה מתקנת (מירב כהן) והמחנכת (רונית)."]);
  assert.deepEqual(objs[0].home, ["בבית אפשר", "עשר דקות קריאה משותפת בערב."]);
  assert.deepEqual([objs[3].school, objs[3].home], [null, ["בבית אפשר", "קריאת הברות בבית."]]);
  assert.deepEqual(c.strengths, ["במה נועה כבר מצליחה",
    ["נועה מכירה את כל האותיות והתנועות", "נועה קוראת מילים בנות הברה אחת ושתיים", "נועה מזהה כמויות קטנות בלי לספור"]]);
  assert.equal(c.next, "הפגישה הבאה שלנו: 14.01.2026.");
  assert.equal(plain(Core.content(Object.assign(st, { nextDate: "" }), f.set, true)).parents.next, "ניפגש לסכם יחד את ההתקדמות עד 30.06.2026.");
  // A boy is written about in the masculine.
  assert.match(plain(Core.content(Object.assign(st, { g: "m", name: "יואב" }), f.set, true)).parents.intro, /במה יואב מצליח,/);
  // Every plain wording names a domain and an objective the library has.
  const PLAIN = require("../../web/lib-plain.js");
  for (const d of Object.keys(PLAIN.dom)) assert.ok(Core.dom(d), d);
  for (const [d, objs2] of Object.entries(PLAIN.obj)) for (const id of Object.keys(objs2)) assert.ok(Core.dom(d).obj.some((o) => o.id === id), d + " " + id);
});

test("the staff pages: each member's own methods with the measure and date; no empty method, no empty page", () => {
  const f = fixture("full");
  const st = f.student;
  st.areas[0].objs[0].meth.s2 = "";          // no method for this member here
  st.staff.push({ id: "s4", role: "sy", label: "סייעת", name: "" });
  const pages = plain(Core.content(st, f.set, true)).staff;
  assert.deepEqual(pages.map((p) => p.id), ["s1", "s2", "s3"], "the aide has no method anywhere: no page");
  const s2 = pages[1];
  assert.equal(s2.heading, "דף עבודה: מחנכת (רונית)");
  assert.equal(s2.title, "דף עבודה - מחנכת (רונית) - נועה לוי");
  assert.deepEqual(s2.head, ["יעד", "מה אני עושה", "מדד הצלחה", "מועד הערכה"]);
  assert.deepEqual(s2.areas.map((a) => [a.title, a.rows.map((r) => r[0])]), [
    ["קריאה: פענוח ושטף", ["2. להבחין בין אותיות דומות (ב/כ, ד/ר, ה/ח) בקריאת מילים"]],
    ["חשבון: מושגי יסוד ופעולות", ["2. לפתור תרגילי חיבור עם המרה עד 100"]]
  ]);
  assert.deepEqual(s2.areas[0].rows[0].slice(1), ["סימון אותיות דומות בצבעים בדפי העבודה.", "ב-90% דיוק", "נובמבר 2025"]);
  assert.deepEqual(s2.sub, [["שם התלמידה", "נועה לוי"], ["כיתה", "ד׳"], ["תקופת התוכנית", "01.09.2025 עד 30.06.2026"]]);
});
