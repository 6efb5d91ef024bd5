// Benchmark of the plan model: normalising a large stored document next to
// parsing its JSON text, and one baseline formulation.
//   node bench/core-bench.js [plans]
"use strict";
const path = require("path");
const Core = require(path.join(__dirname, "..", "web", "core.js"));
const LIB = Core.LIB;

const PLANS = Number(process.argv[2]) || 500;
const WORDS = "קוראת לאט ומתקשה בצירוף אותיות לכדי מילה שלמה נעזרת בתזכורות ובהמחשה בכיתה".split(" ");

function words(n, seed) {
  const out = [];
  for (let i = 0; i < n; i++) out.push(WORDS[(i * 7 + seed) % WORDS.length]);
  return out.join(" ");
}

// A full plan: 8 staff, 12 areas, 12 objectives with 8 methods each, and
// texts of the length users write. With `year`, also the year's record: a
// status, 10 progress entries and an evaluation per objective, a summary per
// area and two review meetings.
function fullPlan(p, year) {
  const staff = LIB.ROLES.slice(0, 8).map((r, i) => ({ id: "st" + p + "x" + i, role: r.k, label: "", name: "שם " + i }));
  const areas = [];
  for (let a = 0; a < 12; a++) {
    const D = LIB.DOMAINS[a % LIB.DOMAINS.length];
    const objs = [];
    for (let o = 0; o < 12; o++) {
      const meth = {};
      for (const m of staff) meth[m.id] = words(16, o + a);
      const ob = { id: "ob" + p + "x" + a + "x" + o, lib: D.obj[o % D.obj.length].id, t: words(14, o), m: "ב-90% דיוק", when: "30.06.2026", meth };
      if (year) {
        ob.status = "progress";
        ob.log = Array.from({ length: 10 }, (_, e) => ({ id: "e" + e, date: "2026-0" + (1 + (e % 9)) + "-1" + (e % 10), value: e + " מתוך 5", num: e, note: words(6, e) }));
        ob.eval = words(20, o);
      }
      objs.push(ob);
    }
    areas.push({
      id: "ar" + p + "x" + a, d: D.id,
      str: D.str.map((_, i) => i), dif: D.dif.map((_, i) => i),
      raw: words(60, a), base: words(120, a), baseAuto: a % 2 === 0, goalI: 1, goal: words(30, a), goalAuto: true, objs,
      ...(year ? { summary: words(40, a) } : {}),
    });
  }
  return {
    id: "pl" + p, name: "נועה לוי", g: p % 2 ? "m" : "f", grade: "ד׳", school: "בית ספר", year: "תשפ״ז",
    from: "2025-09-01", to: "2026-06-30", date: "2025-09-10", writer: "כותבת", notes: words(200, p),
    staff, areas, ts: 1750000000000 + p,
    ...(year ? { reviews: [{ kind: "mid", date: "2026-01-20", people: words(8, p), parents: true, summary: words(80, p), decisions: words(40, p) },
      { kind: "end", date: "2026-06-20", summary: words(80, p) }], prev: "pl" + (p + 1000) } : {}),
  };
}

function time(fn, reps) {
  const t = [];
  for (let i = 0; i < reps; i++) {
    const t0 = process.hrtime.bigint();
    fn();
    t.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  t.sort((a, b) => a - b);
  return t[Math.floor(t.length / 2)];
}

const REPS = 7;

// Median times of parsing the document's JSON text and of normalising it.
function measure(year) {
  const doc = { v: 1, students: Array.from({ length: PLANS }, (_, p) => fullPlan(p, year)), cur: "pl0", set: { wide: true } };
  const text = JSON.stringify(doc);
  let parsed = JSON.parse(text);
  Core.normalize(parsed); // warm up both paths
  const parseMs = time(() => { parsed = JSON.parse(text); }, REPS);
  const inputs = Array.from({ length: REPS }, () => JSON.parse(text));
  let k = 0;
  const normMs = time(() => Core.normalize(inputs[k++]), REPS);
  return { text, parseMs, normMs };
}
const { text, parseMs, normMs } = measure(false);
const withYear = measure(true);

const plan = Core.student(fullPlan(0));
const area = plan.areas[0];
area.raw = words(300, 3).replace(/ (\S+ \S+ \S+ \S+) /g, "\n- $1 ");
const N = 2000;
for (let i = 0; i < 200; i++) Core.baseline(area, plan);
const t0 = process.hrtime.bigint();
for (let i = 0; i < N; i++) Core.baseline(area, plan);
const baseUs = Number(process.hrtime.bigint() - t0) / 1e3 / N;

console.log(`document: ${PLANS} plans, ${(text.length / 1e6).toFixed(1)} M characters of JSON`);
console.log(`JSON.parse:  ${parseMs.toFixed(1)} ms (median of ${REPS})`);
console.log(`normalize:   ${normMs.toFixed(1)} ms (median of ${REPS})`);
console.log(`ratio normalize / parse: ${(normMs / parseMs).toFixed(2)} (goal: at most 3)`);
console.log(`with the year's record (${(withYear.text.length / 1e6).toFixed(1)} M characters): parse ${withYear.parseMs.toFixed(1)} ms, ` +
  `normalize ${withYear.normMs.toFixed(1)} ms, ratio ${(withYear.normMs / withYear.parseMs).toFixed(2)} (goal: at most 3)`);
console.log(`baseline: ${baseUs.toFixed(1)} µs per call (${area.str.length} strengths, ${area.dif.length} difficulties, ${area.raw.length} characters of notes)`);
