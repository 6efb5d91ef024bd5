// Benchmark of a keystroke's save in a 15 MB caseload (run by hand, never by
// the tests):
//   node bench/plan-save-bench.js [path/to/pravik] [megabytes]
// 1. The save of one plan (/api/plan: the page's JSON.stringify of that plan,
//    and the server's round trip, which splices it into data.json and writes
//    the file durably) against today's whole-data save (/api/data: the
//    stringify of all the data and its round trip), side by side, with the
//    ratios.
// 2. What 50 snapshots of the caseload cost on disk: typing-style changes of
//    one plan each, made snapshots by a settings change after each (a plan
//    save alone takes one at most every 10 minutes), and a few deletes.
"use strict";
const fs = require("fs");
const path = require("path");

if (process.argv[2]) process.env.PRAVIK_BIN = path.resolve(process.argv[2]);
const { App } = require("../tests/server/lib/harness");
const Core = require(path.join(__dirname, "..", "web", "core.js"));
const LIB = Core.LIB;
const MB = Number(process.argv[3]) || 15;

const WORDS = "קוראת לאט ומתקשה בצירוף אותיות לכדי מילה שלמה נעזרת בתזכורות ובהמחשה בכיתה".split(" ");
const words = (n, seed) => Array.from({ length: n }, (_, i) => WORDS[(i * 7 + seed) % WORDS.length]).join(" ");

// A full plan as the editor makes it: 8 staff, 12 areas of 12 objectives
// with a method for each member.
function fullPlan(p) {
  const staff = LIB.ROLES.slice(0, 8).map((r, i) => ({ id: "st" + p + "x" + i, role: r.k, label: "", name: "שם " + i }));
  const areas = [];
  for (let a = 0; a < 12; a++) {
    const D = LIB.DOMAINS[a % LIB.DOMAINS.length];
    const objs = [];
    for (let o = 0; o < 12; o++) {
      const meth = {};
      for (const m of staff) meth[m.id] = words(16, o + a + p);
      objs.push({ id: "ob" + p + "x" + a + "x" + o, lib: D.obj[o % D.obj.length].id, t: words(14, o), m: "ב-90% דיוק", when: "30.06.2026", meth });
    }
    areas.push({ id: "ar" + p + "x" + a, d: D.id, str: D.str.map((_, i) => i), dif: D.dif.map((_, i) => i),
      raw: words(60, a), base: words(120, a), baseAuto: a % 2 === 0, goalI: 1, goal: words(30, a), goalAuto: true, objs });
  }
  return Core.student({ id: "pl" + p, name: "נועה לוי " + p, g: p % 2 ? "m" : "f", grade: "ד׳", school: "בית ספר",
    year: "תשפ״ז", from: "2025-09-01", to: "2026-06-30", date: "2025-09-10", writer: "כותבת", notes: words(200, p), staff, areas, ts: 1750000000000 + p });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const now = () => Number(process.hrtime.bigint()) / 1e6;
const f = (x) => x.toFixed(2).padStart(9) + " ms";

function du(dir) {
  let bytes = 0, blocks = 0, files = 0;
  for (const n of fs.readdirSync(dir)) {
    const p = path.join(dir, n);
    const st = fs.statSync(p);
    if (st.isDirectory()) { const d = du(p); bytes += d.bytes; blocks += d.blocks; files += d.files; }
    else { bytes += st.size; blocks += st.blocks * 512; files++; }
  }
  return { bytes, blocks, files };
}

(async () => {
  const students = [];
  let size = 0;
  while (size < MB * 1e6) { const p = fullPlan(students.length); students.push(p); size += Buffer.byteLength(JSON.stringify(p)); }
  let data = Core.normalize({ v: 1, students, cur: students[0].id });
  const app = await new App().start();
  try {
    let base = (await app.api("/api/data", JSON.stringify(data))).json.rev;
    const bytes = fs.statSync(path.join(app.config, "data.json")).size;
    console.log(`caseload: ${students.length} full plans, data.json ${(bytes / 1e6).toFixed(1)} MB`);

    const REPS = 15;
    const page = { plan: [], whole: [] }, server = { plan: [], whole: [] };
    for (let r = 0; r < REPS + 2; r++) {
      // A keystroke in the middle plan.
      const i = Math.floor(students.length / 2);
      const edited = { ...data.students[i], notes: data.students[i].notes + "א" };
      data = { ...data, students: data.students.map((p, j) => (j === i ? edited : p)) };

      let t0 = now();
      const planBody = JSON.stringify({ base, plan: edited });
      const tPagePlan = now() - t0;
      t0 = now();
      const a = await app.api("/api/plan", planBody);
      const tServerPlan = now() - t0;
      if (!a.json || !a.json.rev) throw new Error("plan save: " + a.body);
      base = a.json.rev;

      t0 = now();
      const wholeBody = JSON.stringify(data);
      const tPageWhole = now() - t0;
      t0 = now();
      const b = await app.api("/api/data", wholeBody);
      const tServerWhole = now() - t0;
      if (!b.json || !b.json.rev) throw new Error("whole save: " + b.body);
      base = b.json.rev;
      if (r < 2) continue; // warm-up: the first plan save also takes a snapshot
      page.plan.push(tPagePlan); page.whole.push(tPageWhole);
      server.plan.push(tServerPlan); server.whole.push(tServerWhole);
    }
    const row = (name, p, w) => console.log(`${name.padEnd(30)} one plan ${f(median(p))}   whole data ${f(median(w))}   ratio ${(median(w) / median(p)).toFixed(1)}x`);
    console.log(`medians of ${REPS} saves:`);
    row("page (JSON.stringify)", page.plan, page.whole);
    row("server (round trip)", server.plan, server.whole);
    row("page and server", page.plan.map((x, i) => x + server.plan[i]), page.whole.map((x, i) => x + server.whole[i]));

    // 50 snapshots: typing in one plan after another, a few deletes.
    fs.rmSync(path.join(app.config, "history"), { recursive: true, force: true });
    for (let s = 0; s < 50; s++) {
      if (s % 10 === 9) {
        const id = data.students[data.students.length - 1].id;
        data = { ...data, students: data.students.slice(0, -1) };
        base = (await app.api("/api/plan", { base, delete: id })).json.rev;
        continue;
      }
      const i = s % data.students.length;
      const edited = { ...data.students[i], notes: data.students[i].notes + " עוד מילה" };
      data = { ...data, students: data.students.map((p, j) => (j === i ? edited : p)) };
      base = (await app.api("/api/plan", { base, plan: edited })).json.rev;
      base = (await app.api("/api/settings", { base, set: { ...data.set, year: "תשפ״ז " + s } })).json.rev;
    }
    const list = (await app.api("/api/history")).json;
    const d = du(path.join(app.config, "history"));
    console.log(`${list.length} snapshots (${list.filter((h) => h.step === "delete").length} before deletes): ` +
      `${(d.bytes / 1e6).toFixed(1)} MB in ${d.files} files (${(d.blocks / 1e6).toFixed(1)} MB of disk blocks), ` +
      `${(d.bytes / bytes).toFixed(2)} times data.json`);
  } finally {
    if (process.env.SHOW_LOG) console.log(app.stderr.split("\n").slice(-30).join("\n"));
    await app.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
