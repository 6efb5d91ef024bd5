// The year in the outputs: the progress chart's drawing, the progress
// report's content and its two formats (printed pages, Word model), and the
// integrative form's formative and summative cells.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { Core } = require("./load.js");

const FULL = JSON.parse(fs.readFileSync(path.join(__dirname, "..", "fixtures", "plans", "full.json"), "utf8"));
const E = (id, date, value, num, note) => ({ id, date, value, num, note: note || "" });

// The full plan with a year recorded on its first area.
function yearPlan() {
  const st = JSON.parse(JSON.stringify(FULL.student));
  const [o1, o2] = st.areas[0].objs;
  Object.assign(o1, { status: "done", eval: "קוראת ברצף", log: [
    E("e3", "2027-01-10", "45 מילים בדקה", 45, "<b>בביטחון</b>"), E("e1", "2026-10-01", "30 מילים בדקה", 30),
    E("e2", "2026-11-15", "38 מילים", 38)] });
  Object.assign(o2, { status: "progress", log: [E("f1", "2026-10-01", "4 מתוך 5", 4)] });
  st.areas[0].objs[2].status = "stopped";
  st.areas[0].summary = "שנה של התקדמות";
  st.reviews = [{ id: "r1", kind: "mid", date: "2027-02-10", people: "מירב", parents: true, summary: "התקדמה", decisions: "" },
    { id: "r2", kind: "end", date: "", people: "", parents: false, summary: "", decisions: "ממשיכים" }];
  return st;
}

// Records made in the core's own context, as plain values for deepEqual.
const plain = (x) => JSON.parse(JSON.stringify(x));
const xs = (svg) => [...svg.matchAll(/<circle cx="([\d.]+)" cy="([\d.]+)"/g)].map((m) => [Number(m[1]), Number(m[2])]);

test("chart: numbered entries in date order, the target as a line, nothing below two numbers", () => {
  const cases = [
    { name: "none", log: [], target: 60, empty: true },
    { name: "one number and a text", log: [E("a", "2026-10-01", "30", 30), E("b", "2026-11-01", "טוב", null)], target: null, empty: true },
    { name: "out of order, with a target", log: [E("b", "2026-12-01", "50", 50), E("a", "2026-10-01", "30", 30), E("c", "2026-11-01", "x", null)],
      target: 60, n: 2, goal: true },
    { name: "all the same, no target", log: [E("a", "2026-10-01", "5", 5), E("b", "2026-10-03", "5", 5)], target: null, n: 2, goal: false },
    { name: "one day", log: [E("a", "2026-10-01", "1", 1), E("b", "2026-10-01", "3", 3), E("c", "2026-10-01", "2", 2)], target: 0, n: 3, goal: true },
  ];
  for (const c of cases) {
    const svg = Core.chart({ log: c.log }, c.target, "גרף <של> \"נועה\"");
    if (c.empty) { assert.equal(svg, "", c.name); continue; }
    assert.doesNotMatch(svg, /NaN|Infinity|undefined/, c.name);
    assert.match(svg, /^<svg [^>]*aria-label="גרף &lt;של&gt; &quot;נועה&quot;"/, c.name);
    const pts = xs(svg);
    assert.equal(pts.length, c.n, c.name);
    for (let i = 1; i < pts.length; i++) assert.ok(pts[i][0] > pts[i - 1][0], c.name + ": time runs left to right");
    assert.equal(/stroke-dasharray/.test(svg), c.goal, c.name + ": the target line");
  }
  // Higher is higher: 50 above 30, and the target 60 above both.
  const svg = Core.chart({ log: [E("a", "2026-10-01", "30", 30), E("b", "2026-12-01", "50", 50)] }, 60);
  const [p30, p50] = xs(svg);
  const goalY = Number(/<line [^>]*y1="([\d.]+)"[^>]*stroke-dasharray/.exec(svg)[1]);
  assert.ok(goalY < p50[1] && p50[1] < p30[1]);
  assert.match(svg, /יעד 60/);
});

test("progress report content: statuses, entries oldest first, charts, evaluations, summaries, meetings", () => {
  const v = plain(Core.progress(yearPlan(), { tpl: "std" }, true));
  assert.equal(v.title.print, "דוח התקדמות - נועה לוי");
  const a = v.areas[0];
  assert.equal(a.reached, "1 מתוך 2 יעדים הושגו", "the stopped objective is left out");
  assert.deepEqual(a.objs.map((o) => o.status[1]), ["הושג", "בתהליך", "הופסק"]);
  assert.deepEqual(a.objs[0].entries.map((r) => r[0]), ["01.10.2026", "15.11.2026", "10.01.2027"]);
  assert.deepEqual(a.objs[0].eval, ["הערכה מעצבת", "קוראת ברצף"]);
  assert.deepEqual(a.objs.map((o) => o.chart !== ""), [true, false, false], "a chart from two numbers on");
  assert.deepEqual(a.summary, ["סיכום שנתי", "שנה של התקדמות"]);
  // An area nobody has followed yet: no share, every objective "לא סומן".
  assert.equal(v.areas[1].reached, "");
  assert.deepEqual(v.areas[1].objs.map((o) => o.status[1]), ["לא סומן", "לא סומן"]);
  assert.deepEqual(v.meetings, [
    { title: "פגישת אמצע שנה · 10.02.2027", pairs: [["משתתפים", "מירב (בהשתתפות ההורים)"], ["סיכום", "התקדמה"]] },
    { title: "פגישת סוף שנה", pairs: [["החלטות", "ממשיכים"]] }]);
  // A plan of before the year: the report is still whole, with nothing recorded.
  const old = plain(Core.progress(FULL.student, {}, true));
  assert.deepEqual(old.meetings, []);
  assert.ok(old.areas.every((x) => x.summary === null && x.objs.every((o) => !o.entries.length && !o.chart && !o.eval)));
});

test("progress report printed and in Word, both templates; the pictures are the charts given", () => {
  for (const tpl of ["std", "int"]) {
    const k = Core.kitParts({ student: yearPlan(), set: { tpl, title: "טופס" }, wide: false, report: "progress" });
    assert.equal(k.title, "דוח התקדמות - נועה לוי", tpl);
    assert.match(k.body, tpl === "int" ? /^<div class="ip"[^>]*><div class="ih"><b>טופס<\/b>/ : /^<div class="pg" style="width:210mm">/, tpl);
    assert.match(k.css, /\.po\{/, tpl);
    assert.equal((k.body.match(/<svg /g) || []).length, 1, tpl + ": one chart");
    assert.ok(k.body.includes("&lt;b&gt;בביטחון&lt;/b&gt;") && !k.body.includes("<b>בביטחון"), tpl + ": entry texts escaped");
    assert.ok(k.body.includes("פגישת אמצע שנה · 10.02.2027"), tpl);

    const st = yearPlan();
    const oid = st.areas[0].objs[0].id, other = st.areas[0].objs[1].id;
    const pic = "data:image/png;base64,iVBORw0KGgo=";
    const doc = Core.progressDocx(st, false, { tpl }, { [oid]: pic, [other]: pic });
    const runs = doc.blocks.flatMap((b) => b.runs || []);
    const imgs = runs.filter((r) => r.img === pic);
    assert.equal(imgs.length, 1, tpl + ": a picture only where there is a chart");
    assert.deepEqual([imgs[0].w, imgs[0].h], [Math.round(Core.CHART.w * 0.75), Math.round(Core.CHART.h * 0.75)]);
    assert.equal(doc.wide, tpl === "int");
    const text = JSON.stringify(doc);
    for (const t of ["הושג", "בתהליך", "30 מילים בדקה", "<b>בביטחון</b>", "שנה של התקדמות", "פגישת סוף שנה", "ממשיכים"]) {
      assert.ok(text.includes(JSON.stringify(t).slice(1, -1)), tpl + ": " + t);
    }
    // Without pictures (the page could not draw them) the model has none, and no empty run.
    const bare = Core.progressDocx(st, false, { tpl }, null);
    assert.equal(bare.blocks.flatMap((b) => b.runs || []).filter((r) => "img" in r).length, 0, tpl);
  }
});

test("integrative form: the formative cell holds the evaluation and the latest entry, the summative one the status", () => {
  const st = yearPlan();
  const set = { tpl: "int" };
  const k = Core.kitParts({ student: st, set });
  const rows = [...k.body.split('<table class="it im">')[1].matchAll(/<tr><td class="y">([\s\S]*?)<\/tr>/g)].map((m) =>
    // Dates are kept from breaking by a span, which is not what this looks at.
    [...("<td>" + m[1]).matchAll(/<td>([\s\S]*?)<\/td>/g)].map((c) => c[1].replace(/<span class="nw">([^<]*)<\/span>/g, "$1")));
  // Columns: objective, two main members, other, formative, summative, notes.
  assert.deepEqual(rows.map((r) => r.slice(-3, -1)), [
    ["קוראת ברצף<br>אחרון: 10.01.2027 · 45 מילים בדקה · &lt;b&gt;בביטחון&lt;/b&gt;", "<b>הושג</b><br>60 מילים בדקה ב-95% דיוק · דצמבר 2025"],
    ["אחרון: 01.10.2026 · 4 מתוך 5", "<b>בתהליך</b><br>ב-90% דיוק · נובמבר 2025"],
    ["", "<b>הופסק</b><br>3 מתוך 4 משפטים · מרץ 2026"]]);

  const doc = plain(Core.docx(st, true, set));
  const table = doc.blocks.find((b) => b.t === "table" && b.head);
  const texts = (c) => c.paras.map((p) => p.map((r) => r.text).join(""));
  const first = table.rows[2], n = first.length;
  assert.deepEqual(texts(first[n - 3]), ["קוראת ברצף", "אחרון: 10.01.2027 · 45 מילים בדקה · <b>בביטחון</b>"]);
  assert.deepEqual(texts(first[n - 2]), ["הושג", "60 מילים בדקה ב-95% דיוק · דצמבר 2025"]);
  assert.equal(first[n - 2].paras[0][0].b, true);
  // A plan without a year keeps the form's cells as they were: empty, then the measure.
  const before = plain(Core.docx(FULL.student, true, set)).blocks.find((b) => b.t === "table" && b.head).rows[2];
  assert.deepEqual([texts(before[n - 3]), texts(before[n - 2])], [[""], ["60 מילים בדקה ב-95% דיוק · דצמבר 2025"]]);
});
