// The Word document model (docx, intDocx) over the sample plans: the shape
// rules every model must keep for the writer, and the blocks, cells,
// colours, widths, spans and merges of both templates.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { Core } = require("./load.js");

const FIX = path.join(__dirname, "..", "fixtures", "plans");
const fixture = (name) => JSON.parse(fs.readFileSync(path.join(FIX, name + ".json"), "utf8"));
const plain = (x) => JSON.parse(JSON.stringify(x));

function model(name, { set = {}, wide, student, view } = {}) {
  const f = fixture(name);
  return plain(Core.docx(Object.assign(f.student, student || {}), wide === undefined ? f.wide : wide, Object.assign(f.set, set), view));
}

const cellText = (c) => c.paras.map((p) => p.map((r) => r.text).join("")).join("\n");
const rowTexts = (t) => t.rows.map((r) => r.map(cellText));
const tables = (doc) => doc.blocks.filter((b) => b.t === "table");
const HEX = /^[0-9A-F]{6}$/;

// Checks one model against the format the writer reads: types, whole numbers,
// colours, widths as many as grid columns, full rows, and merges that continue
// a merge above them.
function checkModel(doc, label) {
  assert.equal(typeof doc.title, "string", label);
  assert.equal(typeof doc.credit, "string", label);
  assert.equal(typeof doc.wide, "boolean", label);
  const whole = (n, what) => assert.ok(Number.isInteger(n), label + ": " + what + " " + n);
  const checkRun = (r) => {
    if (r.img !== undefined) {
      assert.match(r.img, /^data:image\/(png|jpeg);base64,.+$/, label);
      whole(r.w, "w"); whole(r.h, "h");
      return;
    }
    assert.equal(typeof r.text, "string", label);
    if (r.b !== undefined) assert.equal(r.b, true, label);
    if (r.color !== undefined) assert.match(r.color, HEX, label);
    if (r.size !== undefined) whole(r.size, "size");
  };
  for (const b of doc.blocks) {
    assert.ok(["p", "h1", "h2", "table", "break"].includes(b.t), label + ": block " + b.t);
    if (b.t !== "table") { (b.runs || []).forEach(checkRun); continue; }
    assert.ok(b.rows.length > 0, label);
    const cols = b.rows.map((r) => r.reduce((s, c) => s + (c.span >= 2 ? c.span : 1), 0));
    assert.ok(cols.every((n) => n === cols[0]), label + ": rows cover " + cols);
    if (b.widths) {
      assert.equal(b.widths.length, cols[0], label + ": widths " + b.widths);
      b.widths.forEach((w) => whole(w, "width"));
      assert.ok(b.widths.reduce((s, w) => s + w, 0) <= 100, label);
    }
    if (b.height !== undefined) whole(b.height, "height");
    let above = [];
    for (const r of b.rows) {
      const here = [];
      for (const c of r) {
        assert.ok(c.shade === "" || HEX.test(c.shade), label + ": shade " + c.shade);
        if (c.vmerge === "continue") assert.ok(["restart", "continue"].includes(above[here.length]), label + ": lone continue");
        for (let i = 0; i < (c.span >= 2 ? c.span : 1); i++) here.push(c.vmerge);
        assert.ok(c.paras.length >= 1, label);
        c.paras.forEach((p) => p.forEach(checkRun));
      }
      above = here;
    }
  }
}

test("every model keeps the writer's format", () => {
  const extra = [{}, { student: { staff: [] } }, { student: { staff: [{ id: "h", role: "hr" }] } },
    { student: { staff: [1, 2, 3, 4, 5, 6, 7, 8].map((i) => ({ id: "m" + i, role: i === 3 ? "hr" : "kl", name: "א" + i })) } }];
  for (const name of ["full", "mixed", "nostaff", "noareas"]) {
    for (const tpl of ["std", "int"]) {
      for (const wide of [true, false]) {
        for (const x of extra) {
          for (const view of [undefined, "parents", "staff", "staff:s2"]) {
            const label = [name, tpl, wide, JSON.stringify(x), view].join(" ");
            const doc = model(name, { set: { tpl }, wide, student: x.student, view });
            checkModel(doc, label);
            assert.equal(doc.credit, Core.CREDIT);
            // The plan follows the orientation; the parents' and staff pages are upright.
            assert.equal(doc.wide, view ? false : tpl === "int" ? true : wide, label);
            assert.equal(doc.author, Core.student(fixture(name).student).writer, label);
          }
        }
      }
    }
  }
});

test("standard template: blocks in order, details rows, staff and notes", () => {
  const cases = [
    { name: "full", title: "תח״י - נועה לוי",
      kinds: ["h1", "table", "p", "p", "h2", "p", "p", "table", "h2", "p", "p", "table", "h2", "p", "p", "h2", "table"],
      keep: [true, true, false] },
    { name: "nostaff", title: "תח״י - ", kinds: ["h1", "table", "h2", "p", "p", "table", "h2", "table"], keep: [true] },
    { name: "noareas", title: "תח״י - מאיה", kinds: ["h1", "table", "p", "p", "h2", "table"], keep: [] }
  ];
  for (const c of cases) {
    const doc = model(c.name);
    // The texts come from the plan's content (content.test.js); here, where they go.
    const f = fixture(c.name);
    const v = plain(Core.content(f.student, f.set, f.wide));
    assert.equal(doc.title, c.title, c.name);
    assert.deepEqual(doc.blocks.map((b) => b.t), c.kinds, c.name);
    assert.deepEqual(doc.blocks[0].runs, [{ text: "תוכנית חינוכית יחידנית (תח״י)" }]);
    // Details: two pairs a row, labels bold grey on their shade, an odd last pair filled up.
    const det = doc.blocks[1];
    assert.deepEqual(det.widths, [18, 32, 18, 32]);
    const pairs = v.std.details;
    const flat = pairs.flat();
    if (pairs.length % 2) flat.push("", "");
    assert.deepEqual(det.rows.map((r) => r.map(cellText)).flat(), flat, c.name);
    assert.equal(det.rows.length, Math.ceil(pairs.length / 2));
    for (const r of det.rows) {
      for (const i of [0, 2]) {
        assert.equal(r[i].shade, "F2F5FB");
        assert.deepEqual(Object.keys(r[i].paras[0][0]).sort(), ["b", "color", "size", "text"]);
        assert.deepEqual([r[i].paras[0][0].b, r[i].paras[0][0].color, r[i].paras[0][0].size], [true, "5B6884", 9]);
      }
      for (const i of [1, 3]) assert.deepEqual(r[i], { paras: [[{ text: r[i].paras[0][0].text }]], shade: "" });
    }
    // Areas: heading, baseline and goal labels in gold, keep on the goal when a table follows.
    const h2 = doc.blocks.filter((b) => b.t === "h2").map((b) => b.runs[0].text);
    assert.deepEqual(h2.slice(0, -1), v.std.areas.map((a) => a.title), c.name);
    assert.equal(h2[h2.length - 1], "חתימות");
    const goals = doc.blocks.filter((b) => b.t === "p" && b.runs[0].text === "מטרת על: ");
    assert.deepEqual(goals.map((b) => b.keep === true), c.keep, c.name);
    v.std.areas.forEach((a, k) => {
      const base = doc.blocks.filter((b) => b.t === "p" && b.runs[0].text === "קו בסיס: ")[k];
      assert.deepEqual(base.runs, [{ text: "קו בסיס: ", b: true, color: "8A6414" }, { text: a.base[1] }]);
      assert.deepEqual(goals[k].runs, [{ text: "מטרת על: ", b: true, color: "8A6414" }, { text: a.goal[1] }]);
    });
  }
  const full = model("full");
  assert.deepEqual(full.blocks[2].runs, [{ text: "הצוות המטפל: ", b: true },
    { text: "מורה להוראה מתקנת (מירב כהן) · מחנכת (רונית) · הורים" }]);
  assert.deepEqual(full.blocks[3].runs, [{ text: "רקע כללי: ", b: true }, { text: fixture("full").student.notes }]);
});

test("standard objectives table: widths, header and rows", () => {
  const cases = [
    // The date column is wide enough for a date at size 9: 9 % across, 13 % upright.
    { name: "full", wide: true, widths: [22, 19, 19, 19, 10, 9] },
    { name: "full", wide: false, widths: [26, 17, 17, 17, 10, 13] },
    { name: "nostaff", wide: true, widths: [22, 10, 9] },
    { name: "nostaff", wide: false, widths: [26, 10, 13] },
    { name: "mixed", set: { tpl: "std" }, wide: true, widths: [22, 14, 14, 14, 14, 10, 9] }
  ];
  for (const c of cases) {
    const objTables = tables(model(c.name, c)).filter((t) => t.head);
    assert.ok(objTables.length > 0, c.name);
    for (const t of objTables) {
      assert.deepEqual(t.widths, c.widths, c.name + " " + c.wide);
      // The header row is kept with the first objective; a row never splits (the writer's rule).
      assert.equal(t.lead, 1);
    }
  }
  const t = tables(model("full")).filter((x) => x.head)[0];
  const H = (text, size) => ({ paras: [[Object.assign({ text, b: true, color: "FFFFFF" }, size ? { size } : {})]], shade: "1D3A7A" });
  assert.deepEqual(t.rows[0], [H("יעד"), H("דרכי עבודה: מורה להוראה מתקנת (מירב כהן)", 9), H("דרכי עבודה: מחנכת (רונית)", 9),
    H("דרכי עבודה: הורים", 9), H("מדד הצלחה", 9), H("מועד הערכה", 9)]);
  const C = (text) => ({ paras: [[{ text, size: 10 }]], shade: "" });
  assert.deepEqual(t.rows[2], [{ paras: [[{ text: "2. להבחין בין אותיות דומות (ב/כ, ד/ר, ה/ח) בקריאת מילים", b: true }]], shade: "F6F8FC" },
    C("תרגול ממוקד של זוגות אותיות בעזרת כרטיסיות והמחשה."), C("סימון אותיות דומות בצבעים בדפי העבודה."), C(""),
    C("ב-90% דיוק"), { paras: [[{ text: "נובמבר 2025", size: 9 }]], shade: "" }]);
  assert.equal(t.rows.length, 4);
});

test("standard signatures: three to a row, parents cell unless a parent is on the staff", () => {
  const S = (who) => who + "\nחתימה: ________\nתאריך: ________";
  const cases = [
    { name: "full", rows: [[S("מורה להוראה מתקנת (מירב כהן)"), S("מחנכת (רונית)"), S("הורים")]] },
    { name: "nostaff", rows: [[S("הורים"), "", ""]] },
    { name: "noareas", rows: [[S("מורה להוראה מתקנת"), S("יועצת (עדי)"), S("הורים")]] },
    { name: "noareas", student: { staff: ["tm", "mc", "kl", "mr"].map((role, i) => ({ id: "x" + i, role })) },
      rows: [[S("מורה להוראה מתקנת"), S("מחנכת"), S("קלינאית תקשורת")], [S("מרפאה בעיסוק"), S("הורים"), ""]] }
  ];
  for (const c of cases) {
    const doc = model(c.name, c);
    const sig = doc.blocks[doc.blocks.length - 1];
    assert.deepEqual(doc.blocks[doc.blocks.length - 2], { t: "h2", runs: [{ text: "חתימות" }] });
    assert.deepEqual([sig.t, sig.widths, sig.height], ["table", [33, 34, 33], 40]);
    assert.deepEqual(rowTexts(sig), c.rows, c.name);
    for (const cell of sig.rows.flat()) if (cellText(cell)) assert.equal(cell.paras[0][0].size, 9);
  }
});

test("integrative template: pages, heading, information and objectives tables", () => {
  const logo = fixture("mixed").set.logo;
  const doc = model("mixed");
  assert.deepEqual(doc.blocks.map((b) => b.t),
    ["p", "table", "table", "break", "p", "table", "break", "p", "table", "table", "table"]);
  const heading = { t: "p", space: 6, runs: [{ text: "תוכנית שילוב אישית", size: 20, color: "1F5F8B" }, { text: "        " },
    { img: logo, w: 90, h: 45 }] };
  for (const i of [0, 4, 7]) assert.deepEqual(doc.blocks[i], heading);
  assert.equal(doc.title, "תח״י - איתי ברק");

  const st = Core.student(fixture("mixed").student);
  const info = doc.blocks[1];
  assert.deepEqual(info.widths, [11, 39, 8, 17, 9, 16]);
  assert.deepEqual(rowTexts(info), [
    ["שם התלמיד:", "איתי ברק", "כיתה:", "ב׳", "שנה״ל:", "תשפ״ו"],
    ["תחום:", "קריאה: פענוח ושטף", "מורה:", "שירה גל, יואב"],
    ["קו בסיס:", Core.baseOf(st.areas[0], st)],
    ["מטרות על:", Core.goalOf(st.areas[0], st)]
  ]);
  assert.deepEqual(info.rows.map((r) => r.map((c) => [c.shade, c.span || 0, c.paras[0][0].b || false])), [
    [["FAF8F3", 0, true], ["", 0, false], ["FAF8F3", 0, true], ["", 0, false], ["FAF8F3", 0, true], ["", 0, false]],
    [["FAF8F3", 0, true], ["", 3, false], ["FAF8F3", 0, true], ["", 0, false]],
    [["FAF8F3", 0, true], ["", 5, false]],
    [["FAF8F3", 0, true], ["", 5, false]]
  ]);

  const obj = doc.blocks[2];
  assert.equal(obj.head, true);
  assert.deepEqual(obj.widths, [15, 19, 19, 19, 9, 9, 8]);
  const hc = (text, props, span, vmerge) => Object.assign({ paras: [[Object.assign({ text }, props)]], shade: "FAF8F3" },
    span ? { span } : {}, vmerge ? { vmerge } : {});
  assert.deepEqual(obj.rows[0], [hc("יעדים", { b: true }, 0, "restart"), hc("דרכי הוראה", { b: true }, 3),
    hc("בקרה והערכה", { b: true }, 2), hc("הערות", { b: true }, 0, "restart")]);
  assert.deepEqual(obj.rows[1], [hc("", {}, 0, "continue"), hc("מורה להוראה מתקנת", { b: true, size: 10 }),
    hc("מחנך", { b: true, size: 10 }), hc("אחר", { b: true, size: 10 }), hc("הערכה מעצבת", { b: true, size: 9 }),
    hc("הערכה מסכמת", { b: true, size: 9 }), hc("", {}, 0, "continue")]);
  // Objective rows: parents and kl only in "אחר", one paragraph per member with a method.
  const R = (label, text) => [{ text: label + " – ", b: true, size: 10 }, { text, size: 10 }];
  assert.deepEqual(obj.rows[2][3], { paras: [R("הורים", "משחק אותיות קצר בבית."), R("קלינאית תקשורת", "תרגול מודעות פונולוגית.")], shade: "" });
  assert.deepEqual(obj.rows[3][3], { paras: [R("קלינאית תקשורת", "הפרדת צלילים במילה.")], shade: "" });
  assert.deepEqual(obj.rows[4][3], { paras: [[]], shade: "" });
  assert.deepEqual(obj.rows.slice(2).map((r) => [r[0].paras[0][0], r[5].paras[0][0]]), [
    [{ text: "לזהות את כל האותיות וצליליהן", b: true, size: 10 }, { text: "ב-100% · נובמבר 2025", size: 9 }],
    [{ text: "לצרף עיצור ותנועה לצירוף", b: true, size: 10 }, { text: "ינואר 2026", size: 9 }],
    [{ text: "לקרוא מילים בנות שתי הברות", b: true, size: 10 }, { text: "40 צירופים בדקה", size: 9 }]
  ]);
  assert.deepEqual(rowTexts(obj)[3], ["לצרף עיצור ותנועה לצירוף", "צירופים בכרטיסיות.", "",
    "קלינאית תקשורת – הפרדת צלילים במילה.", "", "ינואר 2026", ""]);

  // Closing page: two note boxes and the signature row.
  const [notes, recs, sig] = doc.blocks.slice(8);
  assert.deepEqual(notes, { t: "table", rows: [[{ paras: [[{ text: "הערות ושינויים משמעותיים במהלך השנה", b: true, color: "1F5F8B" }]], shade: "" }]], height: 110 });
  assert.deepEqual(recs.rows[0][0].paras, [[{ text: "המלצות", b: true, color: "1F5F8B" }]]);
  assert.equal(recs.height, 110);
  assert.deepEqual([sig.height, sig.widths], [40, undefined]);
  assert.deepEqual(rowTexts(sig), [["מורה להוראה מתקנת (שירה גל)\nחתימה:\nתאריך:", "מחנך (יואב)\nחתימה:\nתאריך:", "קלינאית תקשורת\nחתימה:\nתאריך:", "חתימת הורים:\nתאריך:"]]);
});

test("integrative template over other staffs and plans", () => {
  const cases = [
    // Two non-parent members (parents on staff too), no title, no logo.
    { name: "full", widths: [15, 19, 19, 19, 9, 9, 8], pages: 3, sig: 3 },
    { name: "full", student: { staff: [{ id: "s1", role: "tm" }, { id: "s3", role: "hr" }] }, widths: [15, 29, 29, 9, 9, 8], pages: 3, sig: 2 },
    { name: "full", student: { staff: [{ id: "s3", role: "hr" }] }, widths: [15, 59, 9, 9, 8], pages: 3, sig: 1 },
    { name: "nostaff", widths: [15, 59, 9, 9, 8], pages: 1, sig: 1 },
    { name: "noareas", widths: null, pages: 0, sig: 3, logo: true }
  ];
  for (const c of cases) {
    const doc = model(c.name, { set: { tpl: "int" }, wide: false, student: c.student });
    const label = c.name + " " + JSON.stringify(c.student || "");
    assert.equal(doc.wide, true);
    const kinds = doc.blocks.map((b) => b.t);
    // A page break before every area page but the first, and before the closing page when areas precede it.
    assert.equal(kinds.filter((k) => k === "break").length, c.pages, label);
    assert.notEqual(kinds[0], "break", label);
    const headings = doc.blocks.filter((b) => b.t === "p");
    assert.equal(headings.length, c.pages + 1, label);
    const title = { text: "תח״י אינטגרטיבי", size: 20, color: "1F5F8B" };
    const runs = c.logo ? [title, { text: "        " }, { img: fixture(c.name).set.logo, w: 90, h: 45 }] : [title];
    for (const h of headings) assert.deepEqual(h, { t: "p", space: 6, runs }, label);
    const objs = tables(doc).filter((t) => t.head);
    if (c.widths) for (const t of objs) assert.deepEqual(t.widths, c.widths, label);
    else assert.equal(objs.length, 0);
    if (c.widths) assert.equal(objs[0].rows[0][1].span, c.widths.length - 4, label);
    const last = doc.blocks[doc.blocks.length - 1];
    assert.equal(last.rows[0].length, c.sig, label);
    assert.equal(cellText(last.rows[0][c.sig - 1]), "חתימת הורים:\nתאריך:");
  }
  // The teachers text falls back to the writer.
  assert.equal(rowTexts(model("nostaff", { set: { tpl: "int" } }).blocks[1])[1][3], "ליאת");
  // An area without objectives is its heading and the information table only.
  const kinds = model("full", { set: { tpl: "int" } }).blocks.map((b) => b.t);
  assert.deepEqual(kinds.slice(kinds.lastIndexOf("break") - 3), ["break", "p", "table", "break", "p", "table", "table", "table"]);
});

test("texts go into the model as plain strings", () => {
  const doc = model("full", { student: { name: 42, notes: "<b>&\n" } });
  assert.equal(doc.title, "תח״י - ");
  assert.deepEqual(doc.blocks.find((b) => b.t === "p" && b.runs[0].text === "רקע כללי: ").runs[1], { text: "<b>&\n" });
  // Settings are normalised: a GIF logo gives no picture.
  const gif = model("mixed", { set: { logo: "data:image/gif;base64,R0lGODlhAQABAAAAACw=" } });
  assert.equal(gif.blocks[0].runs.length, 1);
});

test("the official details, the closing page's notes and the readers' pages in the Word model", () => {
  const student = { idn: "123456782", birth: "2016-03-09", cmK: "elig", cmDate: "2025-06-12", cmDec: "זכאות לשעות תמיכה",
    hours: "6", meetDate: "2025-10-20", meetWho: "הצוות וההורים", cNotes: "נוספה שעת תרגול.", cRecs: "" };
  const std = model("full", { set: { tpl: "std" }, student });
  const texts = std.blocks.filter((b) => b.t === "p").map((b) => b.runs.map((r) => r.text).join(""));
  for (const t of ["ועדת זכאות ואפיון: 12.06.2025 · זכאות לשעות תמיכה", "ישיבת הצוות שאישרה את התוכנית: 20.10.2025 · הצוות וההורים"]) {
    assert.ok(texts.includes(t), t);
  }
  assert.deepEqual(rowTexts(tables(std)[0]).slice(-2), [["נכתב על ידי", "מירב כהן", "מספר זהות", "123456782"],
    ["תאריך לידה", "09.03.2016", "שעות תמיכה בשבוע", "6"]]);
  // Every area's heading and baseline are kept with the goal, the goal with its table.
  const kinds = std.blocks.map((b) => b.t + (b.keep ? "+" : ""));
  assert.ok(kinds.join(" ").includes("h2 p+ p+ table"), kinds.join(" "));
  // Nothing of it without the details.
  assert.ok(!model("full", { set: { tpl: "std" } }).blocks.some((b) => b.t === "p" && /ועדת|ישיבת הצוות/.test(b.runs[0].text)));

  const int = model("full", { set: { tpl: "int" }, student });
  const closing = int.blocks.slice(int.blocks.map((b) => b.t).lastIndexOf("break"));
  assert.deepEqual(rowTexts(tables({ blocks: closing })[0]), [["מספר זהות:", "123456782", "תאריך לידה:", "09.03.2016"],
    ["שעות תמיכה בשבוע:", "6", "ועדת זכאות ואפיון:", "12.06.2025 · זכאות לשעות תמיכה"],
    ["ישיבת הצוות שאישרה את התוכנית:", "20.10.2025 · הצוות וההורים", "", ""]]);
  assert.deepEqual(tables({ blocks: closing }).slice(1, 3).map(rowTexts), [[["הערות ושינויים משמעותיים במהלך השנה\nנוספה שעת תרגול."]], [["המלצות"]]]);
  // The integrative objectives tables keep their two header rows with the first objective,
  // and the information table before one keeps its last row (the goal) with it.
  assert.ok(tables(int).filter((t) => t.head).every((t) => t.lead === 2));
  const kinds2 = int.blocks.map((b) => b.t + (b.head ? "h" : "") + (b.next ? "+" : ""));
  assert.equal(kinds2.filter((k) => k === "table+").length, 2, kinds2.join(" "));
  assert.ok(kinds2.join(" ").includes("table+ tableh"), kinds2.join(" "));

  const parents = model("full", { set: { tpl: "std" }, student, view: "parents" });
  assert.equal(parents.title, "דף להורים - נועה לוי");
  const ptexts = parents.blocks.map((b) => (b.runs || []).map((r) => r.text).join(""));
  assert.equal(ptexts[0], "התוכנית של נועה – דף להורים");
  assert.ok(ptexts.includes("בבית אפשר: עשר דקות קריאה משותפת בערב."));
  const one = model("full", { set: { tpl: "int" }, view: "staff:s2" });
  assert.equal(one.title, "דף עבודה - מחנכת (רונית) - נועה לוי");
  assert.deepEqual(tables(one).map((t) => [t.widths, t.lead, t.rows.length]), [[[32, 39, 15, 14], 1, 3], [[32, 39, 15, 14], 1, 2]]);
  assert.equal(model("full", { view: "staff" }).blocks.filter((b) => b.t === "break").length, 2, "three members, three pages");
});
