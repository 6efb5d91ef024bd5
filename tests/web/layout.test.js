// The printed layouts (kitParts) over the sample plans in tests/fixtures/plans:
// titles, details, the objective tables of both templates, signatures, pages
// and the credit footer, read back through a strict markup reader.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { Core } = require("./load.js");
const H = require("./layout-dom.js");

const FIX = path.join(__dirname, "..", "fixtures", "plans");
const fixture = (name) => JSON.parse(fs.readFileSync(path.join(FIX, name + ".json"), "utf8"));

// Lays out a fixture with optional changes to its settings, orientation or plan.
function lay(name, { set = {}, wide, student } = {}) {
  const f = fixture(name);
  const input = {
    student: Object.assign(f.student, student || {}),
    wide: wide === undefined ? f.wide : wide,
    set: Object.assign(f.set, set)
  };
  const parts = Core.kitParts(input);
  return { parts, doc: H.parse(parts.body), st: Core.student(input.student), v: plain(Core.content(input.student, input.set, input.wide)) };
}

// Values made in the bundle's own context, as plain values of this one.
const plain = (x) => JSON.parse(JSON.stringify(x));
const cellTexts = (row) => H.kids(row).map(H.text);
const one = (node, cls) => {
  const found = H.byClass(node, cls);
  assert.equal(found.length, 1, "one ." + cls);
  return found[0];
};

// Which details pairs a plan has, and its period, come from Core.content
// (content.test.js); the grid shows those pairs in order.
test("title, title bar and the details grid", () => {
  const cases = [
    { name: "full", title: "תח״י - נועה לוי", pairs: 7 },
    { name: "mixed", set: { tpl: "std" }, title: "תח״י - איתי ברק", pairs: 7 },
    { name: "nostaff", title: "תח״י - תלמיד", pairs: 5 },
    { name: "noareas", title: "תח״י - מאיה", pairs: 4 }
  ];
  for (const c of cases) {
    const { parts, doc, st, v } = lay(c.name, { set: c.set });
    assert.equal(parts.title, c.title, c.name);
    const grid = H.kids(one(doc, "det")).map((cell) => [H.text(H.kids(cell, "span")[0]), H.text(H.kids(cell, "b")[0])]);
    assert.equal(grid.length, c.pairs, c.name);
    assert.deepEqual(grid, v.std.details, c.name + " grid");
    // The title bar: the plan title at one end, school and year (second line) at the other.
    const tt = one(doc, "tt");
    assert.equal(H.text(H.kids(tt, "b")[0]), "תוכנית חינוכית יחידנית (תח״י)");
    const school = st.school + (st.year ? "\n" + st.year : "");
    assert.equal(H.text(one(tt, "sc")), school, c.name + " school");
  }
});

test("standard objectives table: columns, widths and rows", () => {
  const staffHeads = ["דרכי עבודה: מורה להוראה מתקנת (מירב כהן)", "דרכי עבודה: מחנכת (רונית)", "דרכי עבודה: הורים"];
  const cases = [
    { name: "full", wide: true, heads: ["יעד", ...staffHeads, "מדד הצלחה", "מועד הערכה"], widths: ["22%", "", "", "", "10%", "8%"], page: "297mm", size: "landscape" },
    { name: "full", wide: false, heads: ["יעד", ...staffHeads, "מדד הצלחה", "מועד הערכה"], widths: ["26%", "", "", "", "10%", "8%"], page: "210mm", size: "portrait" },
    { name: "nostaff", wide: true, heads: ["יעד", "מדד הצלחה", "מועד הערכה"], widths: ["22%", "10%", "8%"], page: "297mm", size: "landscape" },
    { name: "nostaff", wide: false, heads: ["יעד", "מדד הצלחה", "מועד הערכה"], widths: ["26%", "10%", "8%"], page: "210mm", size: "portrait" },
    // Anything but false means landscape.
    { name: "nostaff", wide: null, heads: ["יעד", "מדד הצלחה", "מועד הערכה"], widths: ["22%", "10%", "8%"], page: "297mm", size: "landscape" }
  ];
  for (const c of cases) {
    const label = c.name + " wide=" + c.wide;
    const { parts, doc } = lay(c.name, { wide: c.wide });
    assert.equal(one(doc, "pg").attrs.style, "width:" + c.page, label);
    assert.ok(parts.css.startsWith("@page{size:A4 " + c.size + ";margin:0 0 8mm 0}"), label);
    const tables = H.byTag(doc, "table");
    assert.ok(tables.length >= 1, label);
    for (const t of tables) {
      const th = H.byTag(t, "th");
      assert.deepEqual(th.map(H.text), c.heads, label);
      assert.deepEqual(th.map((x) => (x.attrs.style || "").replace("width:", "")), c.widths, label);
    }
  }

  // Rows of the first area: numbered objective, each member's method (empty when none), measure, time.
  const { doc } = lay("full");
  const rows = H.byTag(H.byTag(doc, "tbody")[0], "tr").map(cellTexts);
  assert.deepEqual(rows[0], ["1. לקרוא טקסט מנוקד תואם גיל בקצב של 60 מילים בדקה",
    "קריאה חוזרת מתוזמנת עם טבלת התקדמות, שלוש פעמים בשבוע.", "הימנעות מקריאה בקול ללא הכנה מוקדמת.",
    "עשר דקות קריאה משותפת בערב.", "60 מילים בדקה ב-95% דיוק", "דצמבר 2025"]);
  assert.deepEqual(rows[1].slice(3), ["", "ב-90% דיוק", "נובמבר 2025"]);
  assert.deepEqual(rows[2], ["3. לקרוא משפט לא מנוקד קצר ולהבין אותו", "", "", "", "3 מתוך 4 משפטים", "מרץ 2026"]);
  assert.ok(H.hasClass(H.byTag(H.byTag(doc, "tbody")[0], "td")[0], "y"));
});

test("standard blocks: staff and notes lines, areas with their boxes, signatures", () => {
  const cases = [
    {
      name: "full",
      team: "הצוות המטפל: מורה להוראה מתקנת (מירב כהן) · מחנכת (רונית) · הורים",
      areas: ["1. קריאה: פענוח ושטף", "2. חשבון: מושגי יסוד ופעולות", "3. קשב, ריכוז והתארגנות"],
      tables: [true, true, false],
      sig: ["מורה להוראה מתקנת (מירב כהן)\nחתימה:\nתאריך:", "מחנכת (רונית)\nחתימה:\nתאריך:", "הורים\nחתימה:\nתאריך:"]
    },
    { name: "nostaff", team: null, areas: ["1. חשבון: מושגי יסוד ופעולות"], tables: [true], sig: ["הורים\nחתימה:\nתאריך:"] },
    {
      name: "noareas", team: "הצוות המטפל: מורה להוראה מתקנת · יועצת (עדי)", areas: [], tables: [],
      sig: ["מורה להוראה מתקנת\nחתימה:\nתאריך:", "יועצת (עדי)\nחתימה:\nתאריך:", "הורים\nחתימה:\nתאריך:"]
    }
  ];
  for (const c of cases) {
    const { doc, st } = lay(c.name);
    const team = H.byClass(doc, "team");
    assert.deepEqual(team.map(H.text), c.team ? [c.team] : [], c.name);
    assert.deepEqual(H.byClass(doc, "nt").map(H.text), st.notes ? ["רקע כללי: " + st.notes] : [], c.name);
    const areas = H.byClass(doc, "ar");
    assert.deepEqual(areas.map((a) => H.text(H.byTag(a, "h2")[0])), c.areas, c.name);
    areas.forEach((a, i) => {
      const boxes = H.byClass(a, "bx").map(H.text);
      assert.deepEqual(boxes, ["קו בסיס" + Core.baseOf(st.areas[i], st), "מטרת על" + Core.goalOf(st.areas[i], st)], c.name);
      assert.equal(H.byTag(a, "table").length, c.tables[i] ? 1 : 0, c.name + " area " + i);
    });
    assert.deepEqual(H.kids(one(doc, "sig")).map(H.text), c.sig, c.name);
    // Blocks inside the page, in order.
    const order = H.kids(one(doc, "pg")).map((el) => el.attrs.class);
    const want = ["tt", "det"].concat(c.team ? ["team"] : [], st.notes ? ["nt"] : [], c.areas.map(() => "ar"), ["sig"]);
    assert.deepEqual(order, want, c.name);
  }
  // The user's own baseline is printed as written.
  const { doc } = lay("full");
  assert.equal(H.text(H.byClass(H.byClass(doc, "ar")[1], "bx")[0]),
    "קו בסיס" + "נועה מזהה כמויות קטנות ללא ספירה.\nמתקשה בשליפת עובדות חיבור עד 20.");
});

// The integrative objectives table of one area page as header rows and body rows of texts.
function intTable(page) {
  const t = H.byClass(page, "im")[0];
  if (!t) return null;
  const head = H.byTag(H.byTag(t, "thead")[0], "tr");
  return {
    head: head.map((r) => H.kids(r).map((c) => [H.text(c), c.attrs.colspan || c.attrs.rowspan && "r" + c.attrs.rowspan || "", c.attrs.style || ""])),
    rows: H.byTag(H.byTag(t, "tbody")[0], "tr").map(cellTexts)
  };
}

test("integrative layout: main and other columns, pages, headers and signatures", () => {
  const { parts, doc, st } = lay("mixed");
  assert.ok(parts.css.startsWith("@page{size:A4 landscape;margin:0 0 7mm 0}"));
  const pages = H.byClass(doc, "ip");
  assert.equal(pages.length, 3, "two area pages and the closing page");
  for (const p of pages) {
    assert.equal(p.attrs.style, "width:297mm");
    const ih = H.kids(p)[0];
    assert.ok(H.hasClass(ih, "ih"));
    assert.equal(H.text(H.kids(ih, "b")[0]), "תוכנית שילוב אישית");
    assert.equal(H.kids(ih, "img")[0].attrs.src, fixture("mixed").set.logo);
  }
  // Information table of the first page.
  const info = H.byTag(H.kids(pages[0], "table")[0], "tr");
  assert.deepEqual(info.map(cellTexts), [
    ["שם התלמיד:", "איתי ברק", "כיתה:", "ב׳", "שנה״ל:", "תשפ״ו"],
    ["תחום:", "קריאה: פענוח ושטף", "מורה:", "שירה גל, יואב"],
    ["קו בסיס:", Core.baseOf(st.areas[0], st)],
    ["מטרות על:", Core.goalOf(st.areas[0], st)]
  ]);
  assert.deepEqual(info.map((r) => H.kids(r).map((c) => (H.hasClass(c, "k") ? "k" : c.attrs.colspan || ""))), [
    ["k", "", "k", "", "k", ""], ["k", "3", "k", ""], ["k", "5"], ["k", "5"]
  ]);
  // Parents never get a main column: tm and mc are main, hr and kl go to "אחר".
  const t = intTable(pages[0]);
  assert.deepEqual(t.head, [
    [["יעדים", "r2", "width:15%"], ["דרכי הוראה", "3", ""], ["בקרה והערכה", "2", ""], ["הערות", "r2", "width:8%"]],
    [["מורה להוראה מתקנת", "", ""], ["מחנך", "", ""], ["אחר", "", ""], ["הערכה מעצבת", "", "width:9%"], ["הערכה מסכמת", "", "width:9%"]]
  ]);
  assert.deepEqual(t.rows, [
    ["לזהות את כל האותיות וצליליהן", "לימוד שיטתי של אות וצליל.", "חזרה על האות השבועית בכיתה.",
      "הורים – משחק אותיות קצר בבית.\nקלינאית תקשורת – תרגול מודעות פונולוגית.", "", "ב-100% · נובמבר 2025", ""],
    ["לצרף עיצור ותנועה לצירוף", "צירופים בכרטיסיות.", "", "קלינאית תקשורת – הפרדת צלילים במילה.", "", "ינואר 2026", ""],
    ["לקרוא מילים בנות שתי הברות", "", "", "", "", "40 צירופים בדקה", ""]
  ]);
  const other = H.byTag(H.byTag(pages[0], "tbody")[1], "td")[3];
  assert.deepEqual(H.kids(other, "b").map(H.text), ["הורים", "קלינאית תקשורת"]);
  // An area without objectives: header and information table only.
  assert.deepEqual(H.kids(pages[1]).map((el) => el.attrs.class), ["ih", "it"]);
  // Closing page: two boxes and the signature row (every non-parent member, then the parents).
  assert.deepEqual(H.kids(pages[2]).map((el) => el.attrs.class), ["ih", "ib", "ib", "it"]);
  assert.deepEqual(H.byClass(pages[2], "ib").map(H.text), ["הערות ושינויים משמעותיים במהלך השנה", "המלצות"]);
  assert.deepEqual(H.byTag(pages[2], "td").map(H.text),
    ["מורה להוראה מתקנת (שירה גל)\nחתימה:\nתאריך:", "מחנך (יואב)\nחתימה:\nתאריך:", "קלינאית תקשורת\nחתימה:\nתאריך:", "חתימת הורים:\nתאריך:"]);
});

test("integrative layout over the other plans: defaults, spans, teachers text, pages", () => {
  const cases = [
    // Settings without title or logo; wide false is ignored.
    { name: "full", wide: false, pages: 4, title: "תח״י אינטגרטיבי", logo: false, teachers: "מירב כהן, רונית", span: "3",
      sig: ["מורה להוראה מתקנת (מירב כהן)\nחתימה:\nתאריך:", "מחנכת (רונית)\nחתימה:\nתאריך:", "חתימת הורים:\nתאריך:"] },
    // Only parents: "דרכי הוראה" spans the single "אחר" column.
    { name: "full", student: { staff: [{ id: "s3", role: "hr", name: "דוד" }] }, pages: 4, title: "תח״י אינטגרטיבי", logo: false,
      teachers: "דוד", span: "1", sig: ["חתימת הורים:\nתאריך:"] },
    // No staff: the writer is the teacher.
    { name: "nostaff", pages: 2, title: "תח״י אינטגרטיבי", logo: false, teachers: "ליאת", span: "1", sig: ["חתימת הורים:\nתאריך:"] },
    // No areas: only the closing page; no named member and no writer leaves the teacher cell empty.
    { name: "noareas", pages: 1, title: "תח״י אינטגרטיבי", logo: true, teachers: null, span: null,
      sig: ["מורה להוראה מתקנת\nחתימה:\nתאריך:", "יועצת (עדי)\nחתימה:\nתאריך:", "חתימת הורים:\nתאריך:"] }
  ];
  for (const c of cases) {
    const { parts, doc } = lay(c.name, { set: { tpl: "int" }, wide: c.wide, student: c.student });
    assert.ok(parts.css.includes("size:A4 landscape"), c.name);
    const pages = H.byClass(doc, "ip");
    assert.equal(pages.length, c.pages, c.name);
    for (const p of pages) {
      const ih = H.kids(p)[0];
      assert.equal(H.text(H.kids(ih, "b")[0]), c.title);
      assert.equal(H.kids(ih, "img").length, c.logo ? 1 : 0, c.name);
      assert.equal(H.kids(ih, "span").length, c.logo ? 0 : 1, c.name);
    }
    if (c.teachers !== null) assert.equal(H.text(H.byTag(pages[0], "td")[9]), c.teachers, c.name);
    if (c.span !== null) {
      const t = intTable(pages[0]);
      assert.equal(t.head[0][1][1], c.span, c.name);
      assert.equal(t.head[1].length, Number(c.span) + 2, c.name);
    }
    assert.deepEqual(H.byTag(pages[pages.length - 1], "td").map(H.text), c.sig, c.name);
  }
});

test("credit footer ends every layout, and kitParts is pure", () => {
  assert.equal(Core.CREDIT, "הופק בתוכנה החינמית \"Pravik\" של Torvane · __SITEHOST__");
  for (const tpl of ["std", "int"]) {
    const { doc } = lay("full", { set: { tpl } });
    const last = doc.kids[doc.kids.length - 1];
    assert.ok(H.hasClass(last, "ft"), tpl);
    assert.equal(H.kids(last)[0].tag, "img");
    assert.deepEqual(H.kids(last)[0].attrs, { src: "__LOGO__", alt: "" });
    assert.equal(H.text(last), Core.CREDIT);
    assert.equal(H.byClass(doc, "ft").length, 1);
  }
  const input = fixture("mixed");
  const copy = JSON.parse(JSON.stringify(input));
  const a = Core.kitParts(input, ["ignored"]);
  assert.deepEqual(input, copy, "input unchanged");
  assert.deepEqual(plain(Core.kitParts(copy)), plain(a));
  assert.equal(Core.unpack(input), input);
  // Any input at all lays out (a default plan) instead of failing.
  for (const bad of [null, 7, "x", { student: 5, set: [] }]) {
    const r = Core.kitParts(bad);
    assert.equal(r.title, "תח״י - תלמיד");
    H.parse(r.body);
  }
});

test("every printed page's foot, dates held whole, the official details and the readers' pages", () => {
  // The foot of every printed page, in the page margin: the logo, the credit and the page numbers.
  for (const [tpl, view, size] of [["std", undefined, "7.5pt"], ["int", undefined, "7pt"], ["std", "parents", "7.5pt"], ["int", "staff", "7pt"]]) {
    const css = Core.kitParts(Object.assign(fixture("full"), { set: { tpl }, view })).css;
    const foot = /@page\{@bottom-center\{content:image-set\(url\("__LOGO__"\) [\d.]+x\) " " "((?:[^"\\]|\\.)+)" " · עמוד " counter\(page\) " מתוך " counter\(pages\);([^}]*)\}\}/.exec(css);
    assert.ok(foot, tpl + " " + view + ": " + css.slice(0, 300));
    assert.equal(foot[1], Core.CREDIT.replace(/"/g, '\\"'));
    assert.match(foot[2], new RegExp("direction:rtl;.*font-size:" + size));
    assert.ok(css.includes("@media print{.ft{display:none}}"));
  }
  // Dates in every text of the plan stay on one line.
  const official = { idn: "123456782", birth: "2016-03-09", cmK: "place", cmDate: "2025-06-12", cmDec: "שילוב",
    hours: "6", meetDate: "2025-10-20", meetWho: "הצוות", nextDate: "2026-01-14", cNotes: "בינואר 20.01.2026 נוספה שעה.", cRecs: "להמשיך." };
  const { doc } = lay("full", { student: official });
  const dates = H.byClass(doc, "nw").map(H.text);
  assert.deepEqual(dates, ["01.09.2025", "30.06.2026", "15.10.2025", "09.03.2016", "12.06.2025", "20.10.2025", "14.01.2026"]);
  assert.deepEqual(H.byClass(doc, "off").map((o) => H.kids(o).map(H.text)), [[
    "ועדת השמה: 12.06.2025 · שילוב", "ישיבת הצוות שאישרה את התוכנית: 20.10.2025 · הצוות", "הפגישה הבאה עם ההורים: 14.01.2026"]]);
  assert.equal(H.byClass(lay("full").doc, "off").length, 0, "nothing when not filled");
  // Each area's heading and boxes in one block that stays with the table.
  for (const a of H.byClass(doc, "ar")) assert.deepEqual(H.kids(H.kids(a)[0]).map((k) => k.tag + "." + (k.attrs.class || "")), ["h2.", "div.bx", "div.bx"]);
  // The integrative closing page: the official details and the notes written in the editor.
  const int = lay("full", { set: { tpl: "int" }, student: official }).doc;
  const last = H.byClass(int, "ip").pop();
  assert.deepEqual(H.byClass(last, "ib").map(H.text), ["הערות ושינויים משמעותיים במהלך השנה" + "בינואר 20.01.2026 נוספה שעה.", "המלצות" + "להמשיך."]);
  assert.equal(H.byTag(H.byTag(last, "table")[0], "tr").length, 3, "six official pairs, two to a row");

  // The parents' page and the staff pages: upright pages in the template's looks.
  for (const tpl of ["std", "int"]) {
    const page = tpl === "int" ? "ip" : "pg";
    const p = Core.kitParts(Object.assign(fixture("full"), { set: { tpl }, view: "parents" }));
    assert.equal(p.title, "דף להורים - נועה לוי");
    assert.ok(p.css.startsWith("@page{size:A4 portrait;"));
    const pd = H.parse(p.body);
    assert.equal(H.byClass(pd, page).length, 1);
    assert.deepEqual(H.byTag(pd, "h2").map(H.text), ["קריאה", "חשבון", "קשב, ריכוז וסדר"]);
    assert.equal(H.byClass(pd, "po").length, 2, "objectives of the two areas that have some");
    const s = Core.kitParts(Object.assign(fixture("full"), { set: { tpl }, view: "staff" }));
    assert.deepEqual(H.byClass(H.parse(s.body), "sp").map((pg) => H.text(H.byTag(pg, "b")[0])),
      ["דף עבודה: מורה להוראה מתקנת (מירב כהן)", "דף עבודה: מחנכת (רונית)", "דף עבודה: הורים"]);
    const one = H.parse(Core.kitParts(Object.assign(fixture("full"), { set: { tpl }, view: "staff:s3" })).body);
    assert.deepEqual(H.byTag(one, "tbody").map((b) => H.byTag(b, "tr").map((r) => H.text(H.kids(r)[1]))),
      [["עשר דקות קריאה משותפת בערב."], ["משחק קלפים של עובדות חיבור בבית."]]);
  }
});

test("a plan whose every text is markup prints it as text", () => {
  const X = "<img src=x onerror=alert(1)>\"'&";
  const f = fixture("full");
  const st = f.student;
  for (const k of ["name", "grade", "school", "year", "from", "to", "date", "writer", "notes"]) st[k] = X;
  st.staff.forEach((m) => { m.label = X; m.name = X; });
  st.areas.forEach((a) => {
    a.base = X; a.baseAuto = false; a.goal = X; a.goalAuto = false;
    a.objs.forEach((o) => { o.t = X; o.m = X; o.when = X; Object.keys(o.meth).forEach((id) => { o.meth[id] = X; }); });
  });
  const sets = [{ tpl: "std", title: X }, { tpl: "int", title: X },
    { tpl: "int", title: X, logo: "data:image/png;base64,\"><img src=x onerror=alert(2)>" }];
  for (const set of sets) {
    const r = Core.kitParts({ student: st, wide: true, set });
    const doc = H.parse(r.body);
    const imgs = H.byTag(doc, "img");
    for (const img of imgs) assert.ok(!("onerror" in img.attrs) && img.attrs.src !== "x", set.tpl);
    assert.equal(imgs.length, 1 + H.byClass(doc, "ih").filter((ih) => H.kids(ih, "img").length).length);
    assert.ok(H.text(doc).includes(X), set.tpl);
    assert.equal(r.title, "תח״י - " + X.slice(0, 60));
  }
});
