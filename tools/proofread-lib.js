#!/usr/bin/env node
// Prints every text of the phrase library filled for a boy and for a girl, then
// plans formulated from it (in every domain three strengths and three
// difficulties marked, for a boy and for a girl, with the baseline, the goal
// and the objectives with every member's method), then the accommodations, so
// that a reader can proofread both genders and the joined texts, and ends with
// a short summary.
// Usage: node tools/proofread-lib.js [domain-id ...]
// The full print is kept in docs/proofread/library.txt.
"use strict";
const path = require("path");

const WEB = path.join(__dirname, "..", "web");
const LIB = require(path.join(WEB, "lib.js"));

const BOY = { g: "m", name: "יונתן כהן", grade: "ד׳" };
const GIRL = { g: "f", name: "נועה לוי", grade: "ד׳" };

// The same filling rules as Core.g; used when core.js has no g yet.
function localFill(text, st) {
  const male = !!st && st.g === "m";
  const first = ((st && st.name) || "").trim().split(/\s+/)[0] || (male ? "התלמיד" : "התלמידה");
  return String(text == null ? "" : text)
    .replace(/\[([^|\]]*)\|([^\]]*)\]/g, (_, m, f) => (male ? m : f))
    .split("{שם}").join(first)
    .split("{כיתה}").join((st && st.grade) || "");
}

let fill = localFill;
let Core = null;
try {
  Core = require(path.join(WEB, "core.js"));
  if (Core && typeof Core.g === "function") fill = Core.g;
} catch (e) {
  Core = null; // core.js missing or not loadable on its own: keep the local filling
}

// Joins phrases the way the baseline does: "A, B וC".
function join(parts) {
  parts = parts.filter(Boolean);
  if (parts.length < 2) return parts.join("");
  const last = parts[parts.length - 1].replace(/^ו/, "");
  return parts.slice(0, -1).join(", ") + " ו" + last;
}

function both(label, text) {
  const m = fill(text, BOY);
  const f = fill(text, GIRL);
  if (m === f) console.log(`  ${label}  = ${f}`);
  else {
    console.log(`  ${label}  ז: ${m}`);
    console.log(`  ${" ".repeat(label.length)}  נ: ${f}`);
  }
}

const ALT = /\[[^|\]]*\|[^\]]*\]/g;
const stats = {};
function note(kind, text) {
  const s = stats[kind] || (stats[kind] = { n: 0, max: 0, longest: "", alt: 0, same: 0 });
  s.n++;
  if (text.length > s.max) { s.max = text.length; s.longest = text; }
  const alts = text.match(ALT) || [];
  if (alts.length) s.alt++;
  for (const a of alts) {
    const [m, f] = a.slice(1, -1).split("|");
    if (m === f) s.same++;
  }
}

const only = process.argv.slice(2);
for (const d of LIB.DOMAINS) {
  if (only.length && !only.includes(d.id)) continue;
  console.log(`\n=== ${d.ic} ${d.n} (${d.id}) ===`);
  console.log(" חוזקות:");
  d.str.forEach((t, i) => { note("strength", t); both(`s${i}`, t); });
  console.log(" קשיים:");
  d.dif.forEach(([t, o], i) => { note("difficulty", t); both(`d${i}→${o}`, t); });
  console.log(" קו בסיס לדוגמה (כל הסימונים):");
  for (const st of [BOY, GIRL]) {
    if (Core && typeof Core.baseline === "function") {
      console.log("  " + Core.baseline(Core.area({ d: d.id, str: d.str.map((_, i) => i), dif: d.dif.map((_, i) => i) }), st));
      continue;
    }
    const name = st.name.split(" ")[0];
    const strs = join(d.str.map((t) => fill(t, st)));
    const difs = join(d.dif.map(([t]) => fill(t, st)));
    console.log(`  ${name} ${strs}. עם זאת, ${st.g === "m" ? "הוא" : "היא"} ${difs}.`);
  }
  console.log(" מטרות:");
  d.goals.forEach((t, i) => { note("goal", t); both(`g${i}`, t); });
  console.log(" יעדים:");
  for (const o of d.obj) {
    note("objective", o.t); note("measure", o.m); note("teacher", o.tm);
    both(`${o.id} `, o.t);
    both(`${o.id}m`, o.m);
    both(`${o.id}tm`, o.tm);
    for (const [k, t] of Object.entries(o.meth || {})) { note("method", t); both(`${o.id}${k}`, t); }
    if (o.moot) console.log(`  ${o.id}  מתייתר כשמסומנת חוזקה ${o.moot.join(", ")}`);
  }
  for (const [si, di] of d.contra || []) console.log(`  סתירה: חוזקה ${si} ↔ קושי ${di}`);
  console.log(" דרכי עבודה (מאגר התחום):");
  for (const [role, list] of Object.entries(d.meth)) {
    list.forEach((t, i) => { note("method", t); both(`${role}${i}`, t); });
  }
}

// Plans formulated from the library: three marks of each kind, spread over
// the lists (the first, the middle and the last entry), for a boy and a girl.
function three(n) {
  const pick = [0, Math.floor(n / 2), n - 1];
  return pick.filter((x, i) => x >= 0 && pick.indexOf(x) === i);
}
if (Core && typeof Core.autoObjs === "function") {
  console.log("\n\n##### תוכניות לדוגמה #####");
  for (const d of LIB.DOMAINS) {
    if (only.length && !only.includes(d.id)) continue;
    const roles = ["tm", "mc", "hr"].concat(Object.keys(d.meth).filter((k) => !["mc", "hr"].includes(k)));
    for (const st of [BOY, GIRL]) {
      const s = Core.student(Object.assign({ staff: roles.map((role) => ({ role })) }, st));
      const a = Core.area({ d: d.id, str: three(d.str.length), dif: three(d.dif.length), goalI: d.goals.length - 1,
        raw: "אובחן/ה בכיתה ג׳\n- נעזר/ת בתזכורות" });
      console.log(`\n=== ${d.n} (${d.id}) · ${st.name} · חוזקות ${a.str.join(",")} · קשיים ${a.dif.join(",")} ===`);
      console.log(`  קו בסיס: ${Core.baseline(a, s)}`);
      console.log(`  מטרה: ${Core.goalText(a, s)}`);
      const skipped = d.obj.filter((o) => Core.moot(o, a)).map((o) => o.id);
      if (skipped.length) console.log(`  יעדים שדולגו (חוזקה מסומנת): ${skipped.join(", ")}`);
      for (const pair of d.contra || []) {
        if (a.str.includes(pair[0]) && a.dif.includes(pair[1])) console.log(`  סתירה מסומנת: חוזקה ${pair[0]} וקושי ${pair[1]}`);
      }
      Core.autoObjs(a, s).forEach((o, i) => {
        console.log(`  ${i + 1}. [${o.lib}] ${o.t} (${o.m})`);
        for (const m of s.staff) console.log(`     ${m.label}: ${o.meth[m.id] || "—"}`);
      });
    }
  }
}

if (!only.length) {
  console.log("\n=== דרכי עבודה כלליות ===");
  for (const r of LIB.ROLES) {
    (LIB.GEN[r.k] || []).forEach((t, i) => { note("generic", t); both(`${r.k}${i}`, t); });
  }
  console.log("\n=== התאמות בדרכי הוראה והיבחנות ===");
  for (const [g, head] of [["teach", " בדרכי ההוראה:"], ["test", " בהיבחנות:"]]) {
    console.log(head);
    (LIB.ACC || []).filter((a) => a.g === g).forEach((a) => { note("accommodation", a.t); both(a.id, a.t); });
  }
}

console.log("\n=== סיכום ===");
for (const [kind, s] of Object.entries(stats)) {
  console.log(`${kind}: ${s.n} texts, ${s.alt} with alternatives, ${s.same} identical pairs, longest ${s.max}: ${s.longest}`);
}
const difs = LIB.DOMAINS.flatMap((d) => d.dif.map((x) => x[0]));
console.log(`difficulties not beginning with an alternative: ${difs.filter((t) => t[0] !== "[").length}`);
console.log(`filling by: ${fill === localFill ? "local implementation" : "Core.g"}`);
