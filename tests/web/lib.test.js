// Invariants of the phrase library (web/lib.js): the stored keys, sizes and
// links, the template syntax, the style of each kind of text and the length
// limits of the records that receive the texts.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("path");

const LIB = require(path.join(__dirname, "..", "..", "web", "lib.js"));

// ------------------------------------------------------------------ helpers

// The filling rule of the page script, enough to check what a pupil sees.
function fill(text, male, name, grade) {
  return text
    .replace(/\[([^|\]]*)\|([^\]]*)\]/g, (_, m, f) => (male ? m : f))
    .split("{שם}").join(name === undefined ? "נועה" : name)
    .split("{כיתה}").join(grade === undefined ? "ד׳" : grade);
}

// Problems of one template; goals alone may carry fields.
function syntaxProblems(text, isGoal) {
  const out = [];
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === "[") {
      const close = text.indexOf("]", i + 1);
      const reopen = text.indexOf("[", i + 1);
      if (close < 0) { out.push("unclosed ["); break; }
      if (reopen >= 0 && reopen < close) { out.push("nested or unclosed ["); break; }
      const parts = text.slice(i + 1, close).split("|");
      if (parts.length !== 2) out.push(`alternative needs exactly one bar: ${text.slice(i, close + 1)}`);
      else {
        for (const p of parts) {
          if (!p) out.push(`empty form: ${text.slice(i, close + 1)}`);
          else if (p !== p.trim() || /\s\s/.test(p)) out.push(`stray space in form: ${text.slice(i, close + 1)}`);
        }
      }
      i = close + 1;
      continue;
    }
    if (c === "]" || c === "|") out.push(`stray ${c}`);
    i++;
  }
  const fields = text.match(/\{[^}]*\}|[{}]/g) || [];
  for (const f of fields) {
    if (!isGoal) out.push(`field outside a goal: ${f}`);
    else if (f !== "{שם}" && f !== "{כיתה}") out.push(`unknown field: ${f}`);
  }
  // Slash and dot forms ("עצמו/ה", "מצליח.ה"); letter pairs such as ט/ת are fine.
  if (/[א-ת]{2,}\/(ה|ית|ת)(?![א-ת])/.test(text) || /[א-ת]\.[א-ת]/.test(text)) out.push("slash or dot form");
  if (text !== text.trim() || /\s\s/.test(text)) out.push("stray space");
  for (const male of [true, false]) {
    const r = fill(text, male);
    if (/[[\]|{}]/.test(r)) out.push(`left after filling: ${r}`);
    if (/ [,.:;!?)]/.test(r) || /\( /.test(r)) out.push(`space before punctuation: ${r}`);
  }
  return out;
}

// Every template of the library with its kind, for the loops below.
function templates() {
  const all = [];
  for (const d of LIB.DOMAINS) {
    d.str.forEach((t, i) => all.push({ d, kind: "str", where: `${d.id} str ${i}`, t }));
    d.dif.forEach((p, i) => all.push({ d, kind: "dif", where: `${d.id} dif ${i}`, t: p[0] }));
    d.goals.forEach((t, i) => all.push({ d, kind: "goal", where: `${d.id} goal ${i}`, t }));
    for (const o of d.obj) {
      all.push({ d, kind: "t", where: `${d.id} ${o.id} t`, t: o.t });
      all.push({ d, kind: "m", where: `${d.id} ${o.id} m`, t: o.m });
      all.push({ d, kind: "tm", where: `${d.id} ${o.id} tm`, t: o.tm });
      for (const [k, t] of Object.entries(o.meth || {})) all.push({ d, kind: "meth", where: `${d.id} ${o.id} ${k}`, t });
    }
    for (const [k, list] of Object.entries(d.meth)) {
      list.forEach((t, i) => all.push({ d, kind: "meth", where: `${d.id} meth ${k} ${i}`, t }));
    }
  }
  return all;
}

// ------------------------------------------------------------- keys, sizes

// The roles and domains as stored plans first knew them: keys, the default
// (feminine) labels, and for each domain its name, icon and the lengths and
// links of its lists. The library may only grow at the ends of these lists.
const ROLE_TABLE = [
  ["tm", "מורה להוראה מתקנת"], ["mc", "מחנכת"], ["hr", "הורים"], ["kl", "קלינאית תקשורת"],
  ["mr", "מרפאה בעיסוק"], ["yz", "יועצת"], ["sy", "סייעת"], ["mk", "מורה מקצועית"],
  ["ms", "מורת שילוב"], ["mh", "מורת הקבצה"], ["mt", "מטפלת רגשית"], ["sp", "ספורט טיפולי"]
];

// id, name, icon, strengths, difficulty links, goals, objective ids
const DOMAIN_TABLE = [
  ["read", "קריאה: פענוח ושטף", "📖", 6, "o1 o2 o4 o3 o3 o5 o7 o6", 3, "o1 o2 o3 o4 o5 o6 o7 o8"],
  ["comp", "הבנת הנקרא", "🔎", 4, "c1 c2 c3 c4 c5 c6", 3, "c1 c2 c3 c4 c5 c6 c7 c8"],
  ["write", "כתיבה והבעה בכתב", "\u270D\uFE0F", 4, "w1 w2 w3 w4 w5 w6", 3, "w1 w2 w3 w4 w5 w6 w7"],
  ["spell", "כתיב", "🔤", 3, "s1 s2 s3 s4 s5", 2, "s1 s2 s3 s4 s5 s6"],
  ["math", "חשבון: מושגי יסוד ופעולות", "🔢", 4, "m1 m2 m3 m4 m5 m2", 3, "m1 m2 m3 m4 m5 m6 m7"],
  ["word", "חשבון: שאלות מילוליות", "🧮", 2, "p1 p2 p3 p4", 2, "p1 p2 p3 p4 p5"],
  ["lang", "שפה ותקשורת", "💬", 3, "l1 l2 l3 l4 l5", 2, "l1 l2 l3 l4 l5"],
  ["attn", "קשב, ריכוז והתארגנות", "🎯", 3, "a1 a2 a3 a4 a5 a6", 2, "a1 a2 a3 a4 a5 a6"],
  ["emo", "רגשי, חברתי והתנהגותי", "💛", 4, "e1 e2 e3 e4 e5", 2, "e1 e2 e3 e4 e5"],
  ["social", "מיומנויות חברתיות ותקשורת בין-אישית", "🤝", 5, "s1 s2 s3 s4 s5 s2 s4", 3, "s1 s2 s3 s4 s5"],
  ["study", "תפקודי למידה והיערכות למבחנים", "🎓", 4, "l1 l2 l3 l3 l4 l2", 2, "l1 l2 l3 l4"],
  ["motor", "מוטוריקה עדינה וכתב יד", "\uD83D\uDD8A\uFE0F", 2, "f1 f2 f3 f4 f5", 2, "f1 f2 f3 f4 f5"],
  ["kodesh", "לימודי קודש: חומש, תפילה ודינים", "📜", 3, "k1 k2 k3 k4", 2, "k1 k2 k3 k4"],
  ["eng", "אנגלית", "🔠", 2, "n1 n2 n3", 2, "n1 n2 n3"]
];

test("roles: the stored keys and labels first, each with its masculine form", () => {
  assert.deepEqual(LIB.ROLES.slice(0, ROLE_TABLE.length).map((r) => [r.k, r.n]), ROLE_TABLE);
  const keys = LIB.ROLES.map((r) => r.k);
  assert.equal(new Set(keys).size, keys.length, "role keys repeat");
  assert.ok(keys.includes("ps") && keys.includes("rk"), "the psychologist and the integration coordinator");
  for (const r of LIB.ROLES) {
    assert.deepEqual(Object.keys(r), ["k", "n", "m"], r.k);
    for (const f of [r.n, r.m]) assert.ok(typeof f === "string" && f && f.length <= 60 && !/[[\]|{}]/.test(f), r.k);
  }
  const m = Object.fromEntries(LIB.ROLES.map((r) => [r.k, r.m]));
  assert.deepEqual([m.mc, m.yz, m.kl, m.mr, m.mt], ["מחנך", "יועץ", "קלינאי תקשורת", "מרפא בעיסוק", "מטפל רגשי"]);
});

test("domains: what stored plans point at stays in place, new entries only at the ends", () => {
  const ids = LIB.DOMAINS.map((d) => d.id);
  assert.deepEqual(ids.slice(0, DOMAIN_TABLE.length), DOMAIN_TABLE.map((r) => r[0]));
  assert.equal(new Set(ids).size, ids.length, "domain ids repeat");
  assert.ok(ids.length > DOMAIN_TABLE.length, "new domains");
  for (const [id, n, ic, nStr, leads, nGoals, objIds] of DOMAIN_TABLE) {
    const d = LIB.DOMAINS.find((x) => x.id === id);
    assert.equal(d.n, n, id);
    assert.equal(d.ic, ic, id);
    assert.ok(d.str.length >= nStr, `${id} strengths`);
    const links = d.dif.map((p) => p[1]);
    assert.equal(links.slice(0, leads.split(" ").length).join(" "), leads, `${id} difficulty links`);
    assert.ok(d.goals.length >= nGoals, `${id} goals`);
    const oids = d.obj.map((o) => o.id);
    assert.equal(oids.slice(0, objIds.split(" ").length).join(" "), objIds, `${id} objectives`);
  }
  for (const d of LIB.DOMAINS) {
    const keys = Object.keys(d);
    assert.deepEqual(keys.slice(0, 8), ["id", "n", "ic", "str", "dif", "goals", "obj", "meth"], d.id);
    assert.ok(keys.length === 8 || (keys.length === 9 && keys[8] === "contra"), `${d.id}: unknown key`);
    assert.ok(/^[a-z]{2,10}$/.test(d.id), d.id);
    assert.ok(d.str.length && d.dif.length && d.goals.length, d.id);
  }
});

test("links and ids: difficulties, objectives, methods, moot strengths and contradictions", () => {
  const roleKeys = LIB.ROLES.map((r) => r.k);
  const problems = [];
  const say = (d, why) => problems.push(`${d.id}: ${why}`);
  for (const d of LIB.DOMAINS) {
    const ids = d.obj.map((o) => o.id);
    if (new Set(ids).size !== ids.length) say(d, "objective ids repeat");
    if (ids.length < 3) say(d, "fewer than three objectives");
    d.dif.forEach((p, i) => {
      if (!(Array.isArray(p) && p.length === 2 && typeof p[0] === "string")) say(d, `dif ${i} shape`);
      else if (!ids.includes(p[1])) say(d, `dif ${i} leads to ${p[1]}, not an objective of its own`);
    });
    if ("tm" in d.meth) say(d, "methods of its own for tm");
    if (!d.meth.mc || !d.meth.hr) say(d, "no own methods for mc and hr");
    for (const [k, list] of Object.entries(d.meth)) {
      if (!roleKeys.includes(k)) say(d, `meth ${k}: unknown role`);
      if (!Array.isArray(list) || !list.length) say(d, `meth ${k}: empty`);
      if (new Set(list).size !== list.length) say(d, `meth ${k}: a text twice`);
    }
    const seen = {}; // role -> method -> objective id
    for (const o of d.obj) {
      const keys = Object.keys(o);
      if (keys.slice(0, 4).join() !== "id,t,m,tm" || keys.slice(4).some((k) => k !== "meth" && k !== "moot")) say(d, `${o.id} keys ${keys}`);
      for (const k of ["id", "t", "m", "tm"]) if (typeof o[k] !== "string" || !o[k]) say(d, `${o.id} ${k}`);
      if (o.id.length > 10) say(d, `${o.id}: longer than the lib field`);
      // Methods of the roles the domain names, never repeated, never one of the pool.
      for (const [k, t] of Object.entries(o.meth || {})) {
        if (!d.meth[k]) say(d, `${o.id} has a method for ${k}, a role the domain does not name`);
        if (typeof t !== "string" || !t) say(d, `${o.id} meth ${k} empty`);
        if (seen[k] && seen[k][t]) say(d, `${o.id} and ${seen[k][t]} share the ${k} method`);
        (seen[k] = seen[k] || {})[t] = o.id;
        if ((d.meth[k] || []).includes(t)) say(d, `${o.id} meth ${k} is also in the pool`);
      }
      if (!o.meth || !o.meth.mc || !o.meth.hr) say(d, `${o.id} has no own method for mc and hr`);
      if ("moot" in o) {
        if (!Array.isArray(o.moot) || !o.moot.length) say(d, `${o.id} moot not a list`);
        else for (const i of o.moot) if (!(Number.isInteger(i) && i >= 0 && i < d.str.length)) say(d, `${o.id} moot ${i}`);
      }
    }
    // With every strength marked the build still finds its three objectives.
    if (d.obj.filter((o) => !o.moot).length < 3) say(d, "fewer than three objectives that no strength makes pointless");
    for (const pair of d.contra || []) {
      const [si, di] = pair;
      if (pair.length !== 2 || !d.str[si] || !d.dif[di]) say(d, `contra ${pair}`);
    }
  }
  assert.deepEqual(problems, []);
  // Ids are unique within a domain only: s1 of spell and of social differ.
  const s1 = (id) => LIB.DOMAINS.find((d) => d.id === id).obj.find((o) => o.id === "s1");
  assert.notEqual(s1("spell").t, s1("social").t);
  // The pairs the library is known to hold.
  const D = (id) => LIB.DOMAINS.find((d) => d.id === id);
  const has = (id, pair) => (D(id).contra || []).some((p) => p[0] === pair[0] && p[1] === pair[1]);
  assert.ok(has("comp", [0, 0]) && has("motor", [0, 0]) && has("math", [2, 0]));
  assert.deepEqual(D("math").obj.find((o) => o.id === "m1").moot, [2]);
});

test("measured blanks: only in difficulties, each one the editor highlights", () => {
  const Core = require(path.join(__dirname, "..", "..", "web", "core.js"));
  const problems = [];
  let n = 0;
  for (const x of templates()) {
    if (!x.t.includes("_")) continue;
    const marked = x.t.replace(Core.BLANK_RE, "");
    if (marked.includes("_")) problems.push(`${x.where}: an underscore outside a blank: ${x.t}`);
    if (x.kind !== "dif") problems.push(`${x.where}: a blank outside a difficulty`);
    if (Core.blanks(x.t) !== 1) problems.push(`${x.where}: ${Core.blanks(x.t)} blanks`);
    n++;
  }
  assert.deepEqual(problems, []);
  assert.ok(n >= 10, "measured difficulties");
  // The highlighter's own cases.
  const rows = [["__ פעמים", 1], ["___ פעמים", 0], ["ב-__% דיוק", 1], ["_", 0], ["__ ו-__", 2], ["", 0], [undefined, 0]];
  for (const [t, k] of rows) assert.equal(Core.blanks(t), k, String(t));
});

test("generic methods: three plain sentences for each role", () => {
  assert.deepEqual(Object.keys(LIB.GEN), LIB.ROLES.map((r) => r.k));
  for (const [k, list] of Object.entries(LIB.GEN)) {
    assert.equal(list.length, 3, k);
    assert.equal(new Set(list).size, 3, k);
    for (const t of list) {
      assert.equal(typeof t, "string");
      assert.doesNotMatch(t, /[[\]|{}]/, `${k}: alternatives or fields in a generic method: ${t}`);
      assert.match(t, /^[^.]+\.$/, `${k}: not one sentence with a final stop: ${t}`);
      assert.equal(t, t.trim());
      assert.ok(t.length <= 1500, `${k}: longer than a method`);
    }
  }
});

// -------------------------------------------------------- template syntax

test("syntax check flags the faults it is meant to catch", () => {
  const bad = [
    ["[מבלבל] בין אותיות", false],
    ["[מבלבל|מבלבלת|מבלבלים] בין אותיות", false],
    ["[[מבלבל|מבלבלת]|x] בין אותיות", false],
    ["[מבלבל|מבלבלת בין אותיות", false],
    ["מבלבל|מבלבלת] בין אותיות", false],
    ["[|מבלבלת] בין אותיות", false],
    ["[מבלבל |מבלבלת] בין אותיות", false],
    ["מתאר את עצמו/ה כלא מצליח", false],
    ["[מצליח|מצליח.ה] במשימה", false],
    ["{שם} [יקרא|תקרא] טקסט.", false],
    ["{שם} [יקרא|תקרא] ברמת {שכבה}.", true],
    ["[קורא|קוראת]  לאט", false]
  ];
  for (const [t, isGoal] of bad) assert.ok(syntaxProblems(t, isGoal).length > 0, `not flagged: ${t}`);
  assert.deepEqual(syntaxProblems("[מבלבל|מבלבלת] בין אותיות דומות (ב/כ, ד/ר)", false), []);
  assert.deepEqual(syntaxProblems("{שם} [יקרא|תקרא] ברמת כיתה {כיתה}.", true), []);
});

test("every template is well formed and fills cleanly in both genders", () => {
  const problems = [];
  for (const x of templates()) {
    for (const p of syntaxProblems(x.t, x.kind === "goal")) problems.push(`${x.where}: ${p}`);
  }
  assert.deepEqual(problems, []);
});

// ------------------------------------------------------------------ goals

test("goals: {שם}, a future-tense verb, and the class level in eight domains", () => {
  const withGrade = ["read", "comp", "write", "spell", "math", "word", "kodesh", "eng"];
  for (const d of LIB.DOMAINS) {
    d.goals.forEach((t, i) => {
      const m = /^\{שם\} \[(י[^|\]]*)\|(ת[^\]]*)\]/.exec(t);
      assert.ok(m, `${d.id} goal ${i} does not open with {שם} and a future verb: ${t}`);
      assert.match(t, /\.$/, `${d.id} goal ${i}: no final stop`);
      assert.equal(t.split("{שם}").length, 2, `${d.id} goal ${i}: the name twice`);
      const grades = t.split("{כיתה}").length - 1;
      if (grades) assert.ok(t.includes("ברמת כיתה {כיתה}"), `${d.id} goal ${i}: class field without "ברמת כיתה"`);
      assert.ok(grades <= 1, `${d.id} goal ${i}: class field twice`);
    });
    // The first fourteen domains keep their class-level goals; new ones may have one.
    const n = d.goals.filter((t) => t.includes("ברמת כיתה {כיתה}")).length;
    if (DOMAIN_TABLE.some((r) => r[0] === d.id)) assert.equal(n, withGrade.includes(d.id) ? 1 : 0, `${d.id}: goals at class level`);
    else assert.ok(n <= 1, `${d.id}: goals at class level`);
  }
});

// ------------------------------------------------------------------ style

test("style of each kind of text", () => {
  const problems = [];
  const say = (x, why) => problems.push(`${x.where}: ${why}: ${x.t}`);
  for (const x of templates()) {
    const t = x.t;
    switch (x.kind) {
      case "str":
      case "dif":
        if (/[.!?:]$/.test(t)) say(x, "final mark");
        if (x.kind === "str" && t[0] !== "[") say(x, "strength does not begin with an alternative");
        if (/^(הוא|היא|התלמיד|התלמידה)\s/.test(fill(t, false))) say(x, "subject at the start");
        if (!/\[/.test(t) && x.kind === "str") say(x, "no alternative");
        // The baseline joins marks with commas; a comma inside one reads as a seam.
        if (/,/.test(t.replace(/\([^)]*\)/g, ""))) say(x, "comma outside parentheses");
        break;
      case "t":
        if (t[0] !== "ל") say(x, "objective does not begin with ל");
        if (!/^[^.]+\.$/.test(t)) say(x, "objective is not one phrase with a final stop");
        break;
      case "m":
        if (/[.!?]$/.test(t)) say(x, "measure ends with a stop");
        if (!/\d|פעם|פעמיים/.test(t)) say(x, "measure has no number or frequency");
        break;
      case "tm":
      case "meth":
        if (!/^[^.]+\.$/.test(t)) say(x, "method is not one sentence with a final stop");
        break;
    }
  }
  assert.deepEqual(problems, []);
});

// ----------------------------------------------------------------- limits

test("every text fits the record that receives it", () => {
  const longName = "א".repeat(60); // the longest first name a plan can hold
  const over = [];
  const check = (where, text, limit) => {
    if (text.length > limit) over.push(`${where}: ${text.length} > ${limit}`);
  };
  for (const d of LIB.DOMAINS) {
    for (const male of [true, false]) {
      d.goals.forEach((t, i) => check(`${d.id} goal ${i}`, fill(t, male, longName, "י״ב"), 1200));
      for (const o of d.obj) {
        check(`${d.id} ${o.id} t`, fill(o.t, male), 600);
        check(`${d.id} ${o.id} m`, fill(o.m, male), 200);
        check(`${d.id} ${o.id} tm`, fill(o.tm, male), 1500);
      }
      for (const [k, list] of Object.entries(d.meth)) {
        list.forEach((t, i) => check(`${d.id} meth ${k} ${i}`, fill(t, male), 1500));
      }
      // Every mark at once must still fit the edited baseline field.
      const all = d.str.concat(d.dif.map((p) => p[0])).map((t) => fill(t, male));
      check(`${d.id} baseline of all marks`, longName + " " + all.join(", ") + ". עם זאת, ", 4000);
    }
  }
  assert.deepEqual(over, []);
});

test("texts stay short enough for chips and table cells", () => {
  // The longest text of each kind the editor and the layouts are drawn for.
  const cap = { str: 55, dif: 66, goal: 114, t: 72, m: 36, tm: 125, meth: 84 };
  const over = templates().filter((x) => x.t.length > cap[x.kind]).map((x) => `${x.where}: ${x.t.length}`);
  assert.deepEqual(over, []);
});

// ------------------------------------------------- quoted texts and bundle

test("texts that stored plans and the worked examples rely on", () => {
  const D = (id) => LIB.DOMAINS.find((d) => d.id === id);
  const read = D("read");
  assert.equal(read.str[0], "[מכיר|מכירה] את כל האותיות והתנועות");
  assert.equal(read.str[1], "[קורא|קוראת] מילים בנות הברה אחת ושתיים");
  assert.equal(read.goals[0], "{שם} [יקרא|תקרא] טקסט מנוקד ברמת כיתה {כיתה} בשטף ובדיוק.");
  assert.equal(read.dif[0][0], "[מבלבל|מבלבלת] בין אותיות דומות (ב/כ, ד/ר, ה/ח, ס/ם)");
  assert.equal(read.dif[2][0], "[קורא|קוראת] בקצב איטי מאוד ובהברות מקוטעות");
  const o = (id) => read.obj.find((x) => x.id === id);
  assert.equal(o("o3").t, "לקרוא מילים ומשפטים במדויק, בלי להשמיט, להוסיף או לנחש.");
  assert.equal(o("o1").m, "ב-90% דיוק");
  assert.equal(o("o1").tm, "משחקי מיון והתאמה של אותיות דומות, כרטיסיות עם סימני זיכרון חזותיים וקריאה חוזרת של מילים מזוגות מינימליים.");
  assert.deepEqual(read.meth.kl, ["חיזוק המודעות הפונולוגית: פירוק וצירוף צלילים והברות.", "תרגול הבחנה שמיעתית בין צלילים דומים."]);
  assert.match(D("study").obj.find((x) => x.id === "l4").m, /\[[^|\]]+\|[^\]]+\]/, "the measure of l4 follows the pupil");
  assert.equal(LIB.GEN.tm[0], "תרגול ממוקד בשיעורים פרטניים, בהדרגה מהקל אל הקשה, עם משוב מיידי.");
  assert.equal(LIB.GEN.hr[0], "חזרה קצרה בבית על החומר שנלמד (10 דקות ביום), באווירה נעימה ומעודדת.");
  assert.equal(LIB.GEN.mc[2], "שיתוף פעולה שוטף עם המורה המתקנת והעברת מידע על התפקוד בכיתה.");
});

test("the page bundle carries the same library, and lookups stay inside a domain", (t) => {
  const { LIB: B, Core } = require("./load.js");
  assert.deepEqual(JSON.parse(JSON.stringify(B)), JSON.parse(JSON.stringify(LIB)));
  if (!Core || typeof Core.dom !== "function") return t.skip("Core.dom is not there yet");
  for (const d of B.DOMAINS) {
    assert.equal(Core.dom(d.id), d, d.id);
    assert.equal(Core.dom(d.id.toUpperCase()), null, d.id.toUpperCase());
  }
  if (typeof Core.byId === "function") {
    const a = Core.byId(Core.dom("spell").obj, "s1");
    const b = Core.byId(Core.dom("social").obj, "s1");
    assert.ok(a && b && a !== b && a.t !== b.t);
  }
});
