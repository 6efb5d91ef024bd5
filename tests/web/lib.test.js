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
    }
    for (const [k, list] of Object.entries(d.meth)) {
      list.forEach((t, i) => all.push({ d, kind: "meth", where: `${d.id} meth ${k} ${i}`, t }));
    }
  }
  return all;
}

// ------------------------------------------------------------- keys, sizes

const ROLE_TABLE = [
  ["tm", "מורה להוראה מתקנת"], ["mc", "מחנכת"], ["hr", "הורים"], ["kl", "קלינאית תקשורת"],
  ["mr", "מרפאה בעיסוק"], ["yz", "יועצת"], ["sy", "סייעת"], ["mk", "מורה מקצועית"],
  ["ms", "מורת שילוב"], ["mh", "מורת הקבצה"], ["mt", "מטפלת רגשית"], ["sp", "ספורט טיפולי"]
];

// id, name, icon, strengths, difficulty links, goals, objective ids, own methods
const DOMAIN_TABLE = [
  ["read", "קריאה: פענוח ושטף", "📖", 6, "o1 o2 o4 o3 o3 o5 o7 o6", 3, "o1 o2 o3 o4 o5 o6 o7 o8", "mc 3, hr 3, kl 2, mr 2"],
  ["comp", "הבנת הנקרא", "🔎", 4, "c1 c2 c3 c4 c5 c6", 3, "c1 c2 c3 c4 c5 c6 c7 c8", "mc 3, hr 3, kl 2"],
  ["write", "כתיבה והבעה בכתב", "\u270D\uFE0F", 4, "w1 w2 w3 w4 w5 w6", 3, "w1 w2 w3 w4 w5 w6 w7", "mc 3, hr 3, mr 2"],
  ["spell", "כתיב", "🔤", 3, "s1 s2 s3 s4 s5", 2, "s1 s2 s3 s4 s5 s6", "mc 3, hr 3"],
  ["math", "חשבון: מושגי יסוד ופעולות", "🔢", 4, "m1 m2 m3 m4 m5 m2", 3, "m1 m2 m3 m4 m5 m6 m7", "mc 3, hr 3"],
  ["word", "חשבון: שאלות מילוליות", "🧮", 2, "p1 p2 p3 p4", 2, "p1 p2 p3 p4 p5", "mc 3, hr 2"],
  ["lang", "שפה ותקשורת", "💬", 3, "l1 l2 l3 l4 l5", 2, "l1 l2 l3 l4 l5", "mc 3, hr 2, kl 2"],
  ["attn", "קשב, ריכוז והתארגנות", "🎯", 3, "a1 a2 a3 a4 a5 a6", 2, "a1 a2 a3 a4 a5 a6", "mc 3, hr 3, mr 2, yz 2"],
  ["emo", "רגשי, חברתי והתנהגותי", "💛", 4, "e1 e2 e3 e4 e5", 2, "e1 e2 e3 e4 e5", "mc 3, hr 2, yz 2"],
  ["social", "מיומנויות חברתיות ותקשורת בין-אישית", "🤝", 5, "s1 s2 s3 s4 s5 s2 s4", 3, "s1 s2 s3 s4 s5", "mc 3, sy 3, hr 3"],
  ["study", "תפקודי למידה והיערכות למבחנים", "🎓", 4, "l1 l2 l3 l3 l4 l2", 2, "l1 l2 l3 l4", "mc 2, hr 2"],
  ["motor", "מוטוריקה עדינה וכתב יד", "\uD83D\uDD8A\uFE0F", 2, "f1 f2 f3 f4 f5", 2, "f1 f2 f3 f4 f5", "mc 3, hr 2, mr 2"],
  ["kodesh", "לימודי קודש: חומש, תפילה ודינים", "📜", 3, "k1 k2 k3 k4", 2, "k1 k2 k3 k4", "mc 3, hr 2"],
  ["eng", "אנגלית", "🔠", 2, "n1 n2 n3", 2, "n1 n2 n3", "mc 2, hr 2"]
];

test("roles: keys, names and order", () => {
  assert.deepEqual(LIB.ROLES.map((r) => [r.k, r.n]), ROLE_TABLE);
  for (const r of LIB.ROLES) assert.deepEqual(Object.keys(r), ["k", "n"]);
});

test("domains: ids, names, icons, sizes and links as stored plans expect", () => {
  assert.deepEqual(LIB.DOMAINS.map((d) => d.id), DOMAIN_TABLE.map((r) => r[0]));
  const total = { str: 0, dif: 0, goals: 0, obj: 0, meth: 0 };
  for (const [id, n, ic, nStr, leads, nGoals, objIds, own] of DOMAIN_TABLE) {
    const d = LIB.DOMAINS.find((x) => x.id === id);
    assert.deepEqual(Object.keys(d), ["id", "n", "ic", "str", "dif", "goals", "obj", "meth"], id);
    assert.equal(d.n, n, id);
    assert.equal(d.ic, ic, id);
    assert.equal(d.str.length, nStr, `${id} strengths`);
    assert.equal(d.dif.map((p) => p[1]).join(" "), leads, `${id} difficulty links`);
    assert.equal(d.goals.length, nGoals, `${id} goals`);
    assert.equal(d.obj.map((o) => o.id).join(" "), objIds, `${id} objectives`);
    assert.equal(Object.entries(d.meth).map(([k, v]) => `${k} ${v.length}`).join(", "), own, `${id} own methods`);
    total.str += d.str.length;
    total.dif += d.dif.length;
    total.goals += d.goals.length;
    total.obj += d.obj.length;
    total.meth += Object.values(d.meth).reduce((a, v) => a + v.length, 0);
  }
  assert.deepEqual(total, { str: 49, dif: 76, goals: 33, obj: 78, meth: 96 });
});

test("links and ids: each difficulty leads to an objective of its own domain", () => {
  const roleKeys = LIB.ROLES.map((r) => r.k);
  for (const d of LIB.DOMAINS) {
    const ids = d.obj.map((o) => o.id);
    assert.equal(new Set(ids).size, ids.length, `${d.id}: objective ids repeat`);
    assert.ok(ids.length >= 3, `${d.id}: fewer than three objectives`);
    for (const o of d.obj) {
      assert.deepEqual(Object.keys(o), ["id", "t", "m", "tm"], `${d.id} ${o.id}`);
      for (const k of ["id", "t", "m", "tm"]) assert.equal(typeof o[k], "string", `${d.id} ${o.id} ${k}`);
      assert.ok(o.id.length <= 10, `${d.id} ${o.id}: longer than the lib field`);
    }
    d.dif.forEach((p, i) => {
      assert.ok(Array.isArray(p) && p.length === 2 && typeof p[0] === "string", `${d.id} dif ${i} shape`);
      assert.ok(ids.includes(p[1]), `${d.id} dif ${i} leads to ${p[1]}, not an objective of ${d.id}`);
    });
    assert.ok(!("tm" in d.meth), `${d.id} has methods of its own for tm`);
    for (const [k, list] of Object.entries(d.meth)) {
      assert.ok(roleKeys.includes(k), `${d.id} meth ${k}: unknown role`);
      assert.ok(Array.isArray(list) && list.length > 0, `${d.id} meth ${k}: empty`);
    }
    assert.ok(d.meth.mc && d.meth.hr, `${d.id}: no own methods for mc and hr`);
  }
  // Ids are unique within a domain only: s1 of spell and of social differ.
  const s1 = (id) => LIB.DOMAINS.find((d) => d.id === id).obj.find((o) => o.id === "s1");
  assert.notEqual(s1("spell").t, s1("social").t);
});

test("generic methods: three plain sentences for each of the twelve roles", () => {
  assert.deepEqual(Object.keys(LIB.GEN), LIB.ROLES.map((r) => r.k));
  for (const [k, list] of Object.entries(LIB.GEN)) {
    assert.equal(list.length, 3, k);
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
    const n = d.goals.filter((t) => t.includes("ברמת כיתה {כיתה}")).length;
    assert.equal(n, withGrade.includes(d.id) ? 1 : 0, `${d.id}: goals at class level`);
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
  assert.deepEqual(read.dif.map((p) => p[0]), [
    "[מבלבל|מבלבלת] בין אותיות דומות (ב/כ, ד/ר, ה/ח, ס/ם)",
    "[מתקשה|מתקשה] בצירוף אותיות לכדי הברה ומילה",
    "[קורא|קוראת] בקצב איטי מאוד ובהברות מקוטעות",
    "[משמיט|משמיטה] או [מוסיף|מוסיפה] אותיות ומילים בקריאה",
    "[מנחש|מנחשת] מילים לפי האות הראשונה",
    "[מתקשה|מתקשה] בקריאת מילים ארוכות ובנות 3 הברות ומעלה",
    "[מתקשה|מתקשה] בקריאה ללא ניקוד",
    "[מאבד|מאבדת] את המקום בשורה"
  ]);
  assert.deepEqual(read.obj.map((o) => [o.t, o.m]), [
    ["להבחין בין אותיות דומות בצורתן ובצלילן, ולקרוא אותן נכון בתוך מילים.", "ב-90% דיוק"],
    ["לצרף אותיות ותנועות לכדי הברות ומילים בנות 2-3 הברות.", "ב-85% דיוק"],
    ["לקרוא מילים ומשפטים במדויק, בלי להשמיט, להוסיף או לנחש.", "ב-90% דיוק"],
    ["לשפר את קצב הקריאה של טקסט מנוקד מוכר.", "שיפור של 20% במספר המילים לדקה"],
    ["לקרוא מילים ארוכות (3 הברות ומעלה) בחלוקה להברות ובצירוף נכון.", "ב-80% דיוק"],
    ["לעקוב אחרי השורה ולעבור לשורה הבאה בלי לאבד את המקום.", "ב-90% מהקריאות"],
    ["לקרוא מילים שכיחות ומשפטים קצרים ללא ניקוד, בעזרת ההקשר.", "ב-75% דיוק"],
    ["לקרוא בקול טקסט קצר בהטעמה ובהבעה, תוך שמירה על סימני הפיסוק.", "ב-3 מתוך 4 קטעים"]
  ]);
  assert.equal(read.obj[0].tm, "משחקי מיון והתאמה של אותיות דומות, כרטיסיות עם סימני זיכרון חזותיים וקריאה חוזרת של מילים מזוגות מינימליים.");
  assert.deepEqual(read.meth.kl, ["חיזוק המודעות הפונולוגית: פירוק וצירוף צלילים והברות.", "תרגול הבחנה שמיעתית בין צלילים דומים."]);
  assert.equal(read.meth.mc[1], "שיבוץ קריאה בזוגות עם [חבר חזק|חברה חזקה].");
  assert.equal(D("study").obj.find((o) => o.id === "l4").m, "ביטוי חיובי על [עצמו|עצמה] פעם בשבוע");
  assert.deepEqual(LIB.GEN.tm, [
    "תרגול ממוקד בשיעורים פרטניים, בהדרגה מהקל אל הקשה, עם משוב מיידי.",
    "שימוש בהמחשה ובאמצעים רב-חושיים (ראייה, שמיעה ותנועה).",
    "חזרה ושינון בפורמט קבוע, ומעקב שבועי אחר ההתקדמות בטבלה."
  ]);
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
