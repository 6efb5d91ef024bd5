// Core.bank, the teacher's own wordings: a text written for one pupil turned
// into a template, the template's two forms and back, the bank's normal form
// and limits, its search, import from a file (hostile ones too) and the merge
// with what another window stored.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { Core, LIB } = require("./load.js");

const B = Core.bank;
const girl = { g: "f", name: "נועה כהן", grade: "ד׳" };
const boy = { g: "m", name: "יואב לוי", grade: "י״א" };
const plain = (v) => JSON.parse(JSON.stringify(v));

test("a text written for a girl or a boy becomes a template: name, grade and the words that agree", () => {
  const rows = [
    // [pupil, written, template]
    [girl, "נועה קוראת לאט ומתקשה בהבנת הנקרא. היא זקוקה לתיווך, ולנועה קשה להתחיל משימה.",
      "{שם} [קורא|קוראת] לאט ומתקשה בהבנת הנקרא. [הוא|היא] [זקוק|זקוקה] לתיווך, ול{שם} קשה להתחיל משימה."],
    [girl, "נועה כהן, תלמידת כיתה ד', כותבת בעצמה במחברת שלה.",
      "{שם}, [תלמיד|תלמידת] כיתה {כיתה}, [כותב|כותבת] [בעצמו|בעצמה] במחברת [שלו|שלה]."],
    [boy, "יואב, תלמיד כיתה י\"א, כותב לאט. הקושי העיקרי הוא בהבנה, וכשיואב נעזר בדף עזר הוא מצליח.",
      "{שם}, [תלמיד|תלמידה] כיתה {כיתה}, [כותב|כותבת] לאט. הקושי העיקרי הוא בהבנה, וכש{שם} [נעזר|נעזרת] בדף עזר [הוא|היא] [מצליח|מצליחה]."],
    [boy, "בכיתה יא יואב משתתף ושואל שאלות; ליואב לוי קשה לשמור על ציודו.",
      "בכיתה {כיתה} {שם} [משתתף|משתתפת] [ושואל|ושואלת] שאלות; ל{שם} קשה לשמור על [ציודו|ציודה]."],
    // Slash and parenthesised forms are both genders whoever the pupil is.
    [boy, "התלמיד/ה כותב/ת בעצמו/ה. הוא/היא אובחן/ה בשנה שעברה ומקבל(ת) עזרה.",
      "[התלמיד|התלמידה] [כותב|כותבת] [בעצמו|בעצמה]. [הוא|היא] [אובחן|אובחנה] בשנה שעברה [ומקבל|ומקבלת] עזרה."],
    // Pronouns after a feminine noun still stand for the pupil; "אותה" is
    // "her" before a preposition or an adverb, "the same" before a noun.
    [girl, "המשימה קשה לה. נותנים לה זמן ומעודדים אותה שוב. באותה שעה היא עובדת עם אותה מחברת.",
      "המשימה קשה [לו|לה]. נותנים [לו|לה] זמן ומעודדים [אותו|אותה] שוב. באותה שעה [הוא|היא] עובדת עם אותה מחברת."],
    // "הוא" after the definite subject is the copula; after a phrase with a
    // preposition it is the pupil. A plural is no referent of "אותו".
    [boy, "הקושי העיקרי שלו הוא בארגון: בבוחן השבועי הוא שוכח את הציוד. ההורים מעודדים אותו.",
      "הקושי העיקרי [שלו|שלה] הוא בארגון: בבוחן השבועי [הוא|היא] [שוכח|שוכחת] את הציוד. ההורים מעודדים [אותו|אותה]."],
    // "מספר" is a number unless the pupil tells; "בעל פה" is orally.
    [boy, "מספר השגיאות ירד, והוא מספר בעל פה על מה שקרא.",
      "מספר השגיאות ירד, [והוא|והיא] [מספר|מספרת] בעל פה על מה שקרא."],
    // Adjectives after the pupil agree; after a noun they describe the noun.
    [girl, "נועה היא ילדה שקטה ומנומסת, ולוקחת חלק פעיל בשיעור.",
      "{שם} [הוא|היא] [ילד|ילדה] [שקט|שקטה] [ומנומס|ומנומסת], ולוקחת חלק פעיל בשיעור."],
    // After a verb of the pupil, "בו" is the thing: "משחק שהפסיד בו".
    [boy, "מסיים משחק שהפסיד בו ומבצע הוראה שקיבל.",
      "[מסיים|מסיימת] משחק [שהפסיד|שהפסידה] בו [ומבצע|ומבצעת] הוראה [שקיבל|שקיבלה]."],
    // A name that is also a word is the name only where a sentence starts.
    [{ g: "f", name: "לי", grade: "" }, "לי קוראת יפה, ונראה לי שהיא מתקדמת.",
      "{שם} [קורא|קוראת] יפה, ונראה לי [שהוא|שהיא] [מתקדם|מתקדמת]."],
    // The grade written otherwise than in the plan; the pupil's noun with a preposition.
    [{ g: "m", name: "", grade: "יא" }, "תלמיד כיתה י״א. לתלמיד ניתן זמן נוסף, ובכיתה יב יקרא בשטף.",
      "[תלמיד|תלמידה] כיתה {כיתה}. [לתלמיד|לתלמידה] ניתן זמן נוסף, ובכיתה יב [יקרא|תקרא] בשטף."],
    // The alternatives and fields already written stay as they are.
    [girl, "{שם} [כותב|כותבת] בכיתה {כיתה} ושואלת.", "{שם} [כותב|כותבת] בכיתה {כיתה} [ושואל|ושואלת]."],
  ];
  for (const [s, text, want] of rows) {
    const r = B.template(text, s);
    assert.equal(r.t, want, text);
    assert.equal(r.name, want.includes("{שם}") && !text.includes("{שם}"), "name found: " + text);
    assert.equal(r.grade, want.includes("{כיתה}") && !text.includes("{כיתה}"), "grade found: " + text);
  }
  const r = B.template(rows[1][1], girl);
  assert.equal(r.grade, true);
  assert.deepEqual(plain(r.words.map((w) => [w.m, w.f, rows[1][1].slice(w.at, w.at + w.f.length)])), [
    ["תלמיד", "תלמידת", "תלמידת"], ["כותב", "כותבת", "כותבת"], ["בעצמו", "בעצמה", "בעצמה"], ["שלו", "שלה", "שלה"]]);
});

test("texts with nothing of the pupil, and words that only look gendered, stay exactly as written", () => {
  const rows = [
    [girl, "קריאה בקול מול הכיתה רק בקטע שהוכן מראש."],
    [girl, "משימה עצמאית קצרה במחברת, תשובה אחת בכל שורה, ובדיקה של המורה."],
    [girl, "הכתיבה היא הקושי המרכזי, והעבודה עצמה ארוכה."],
    [boy, "בעבר ניתנה עזרה. מספר המילים בדקה נמוך. באותו יום נערך בוחן, והקושי הוא בהבנה."],
    [boy, "לאור הקשיים, שיחה עם ההורים בכיתה ה׳ ובשכבה."],
    // A relative verb after a masculine noun agrees with that noun.
    [boy, "הכתבת התשובות לבוחן שכותב אותן, ולחבר שבודק."],
    // A grade not after a word that names a class, and a name inside a word.
    [{ g: "f", name: "אור", grade: "ה׳" }, "לאור הקשיים ובעזרת ה' נמשיך; האורות בכיתה דולקים."],
    [{ g: "m", name: "", grade: "" }, "משימה, מחברת, תשובה, שאלה, הוראה ותוכנית."],
    [girl, ""],
  ];
  for (const [s, text] of rows) {
    const r = B.template(text, s);
    assert.deepEqual(plain(r), { t: text, name: false, grade: false, words: [] }, text);
  }
  // Never throws, whatever it is given.
  for (const v of [null, undefined, 5, {}, "[|", "{שם"]) assert.equal(typeof B.template(v, null).t, "string");
});

test("the library's own texts, written for one gender, come back as templates for the other", () => {
  // Each library template rendered for a girl (and for a boy) is what a
  // teacher would have written; its template rendered for the other gender
  // should read as the library's. A word changed wrongly is a fault (one
  // known: "לצליל שלה" is the letter's sound, read as the pupil's); a word
  // missed is a loss the dialog mends, and stays rare.
  const G = { g: "f", name: "נועה כהן", grade: "ד׳" }, M = { g: "m", name: "יואב לוי", grade: "ד׳" };
  const KNOWN = ["מתקשה לקשר בין אות לצליל שלה"];
  let texts = 0, exact = 0;
  const wrong = [];
  const walk = (v) => {
    if (typeof v === "string") {
      if (!v.includes("[")) return;
      for (const [s, o] of [[G, M], [M, G]]) {
        texts++;
        const written = Core.g(v, s), r = B.template(written, s);
        const got = Core.g(r.t, { ...o, name: s.name }), want = Core.g(v, { ...o, name: s.name });
        if (got === want) { exact++; continue; }
        const a = got.split(" "), b = want.split(" "), w = written.split(" ");
        if (a.some((x, i) => x !== b[i] && x !== w[i]) && !KNOWN.includes(written)) wrong.push(written + " → " + got);
      }
    } else if (v && typeof v === "object") Object.values(v).forEach(walk);
  };
  walk(LIB.DOMAINS);
  assert.deepEqual(wrong, []);
  assert.ok(exact >= texts * 0.9, exact + " of " + texts + " exact");
});

test("Core.g: a ב, כ or ל before {שם} without a name takes the article's place", () => {
  const rows = [
    ["ל{שם} קשה", "f", "", "לתלמידה קשה"],
    ["וב{שם}", "m", "", "ובתלמיד"],
    ["כ{שם}", "f", "", "כתלמידה"],
    ["ש{שם} כותבת", "f", "", "שהתלמידה כותבת"],
    ["מ{שם} ו{שם} כש{שם}", "m", "", "מהתלמיד והתלמיד כשהתלמיד"],
    ["ל{שם} ו{שם}", "f", "נועה כהן", "לנועה ונועה"],
    ["אל {שם}", "f", "", "אל התלמידה"],
  ];
  for (const [t, g, name, want] of rows) assert.equal(Core.g(t, { g, name }), want, t);
});

test("forms and fromForms: the two texts and back, word by word", () => {
  const rows = [
    // [boy's text, girl's text, template]
    ["הוא כותב במחברת.", "היא כותבת במחברת.", "[הוא|היא] [כותב|כותבת] במחברת."],
    ["{שם} לומד, וכותב.", "{שם} לומדת, וכותבת.", "{שם} [לומד|לומדת], [וכותב|וכותבת]."],
    // Lengths that differ: the smallest run that differs is one alternative.
    ["הוא מגיע בזמן", "מגיעה בזמן", "[הוא מגיע|מגיעה] בזמן"],
    ["כותב בכיתה {כיתה}.", "כותבת בכיתה {כיתה} בעצמה.", "[כותב|כותבת] בכיתה {כיתה}[| בעצמה]."],
    ["זהה לגמרי.", "זהה לגמרי.", "זהה לגמרי."],
    ["", "היא", "[|היא]"],
    // Brackets of the texts' own cannot be alternatives: parentheses.
    ["x [y] z", "x [w] q", "x ([y|w]) [z|q]"],
  ];
  for (const [m, f, t] of rows) {
    assert.equal(B.fromForms(m, f), t, m + " / " + f);
    const back = B.forms(t);
    assert.deepEqual(plain(back), { m: m.replace(/\[/g, "(").replace(/\]/g, ")"), f: f.replace(/\[/g, "(").replace(/\]/g, ")") });
  }
  // Every template of the library comes back to one that renders alike.
  const girlS = { g: "f", name: "נועה", grade: "ג׳" }, boyS = { g: "m", name: "יואב", grade: "ג׳" };
  let n = 0;
  const walk = (v) => {
    if (typeof v === "string") {
      if (!v.includes("[")) return;
      const fm = B.forms(v), t = B.fromForms(fm.m, fm.f);
      assert.equal(Core.g(t, girlS), Core.g(v, girlS), v);
      assert.equal(Core.g(t, boyS), Core.g(v, boyS), v);
      n++;
    } else if (v && typeof v === "object") Object.values(v).forEach(walk);
  };
  walk(LIB.DOMAINS);
  assert.ok(n > 200, n + " library templates");
});

const E = (k, t, more = {}) => Object.assign({ k, t }, more);

test("the bank's normal form: kinds, domains, roles, limits, duplicates by key, ids", () => {
  assert.deepEqual(plain(Core.normalize({}).bank), { items: [] }, "an old file without a bank");
  for (const v of [null, 5, "x", [], { items: "x" }, { items: {} }]) assert.deepEqual(plain(B.norm(v)), { items: [] });
  const long = "א".repeat(2000);
  const rows = [
    // [input, want (id and ts left out) or null when dropped]
    [E("str", "  [מכיר|מכירה] אותיות  ", { d: "read", r: "mc", m: "x", ts: 5 }),
      { k: "str", d: "read", r: "", t: "[מכיר|מכירה] אותיות", m: "", ts: 5 }],
    [E("meth", "הקראה", { d: "nope", r: "mc" }), { k: "meth", d: "", r: "mc", t: "הקראה", m: "", ts: 0 }],
    [E("meth", "הקראה", { r: "constructor", d: "__proto__" }), { k: "meth", d: "", r: "", t: "הקראה", m: "", ts: 0 }],
    [E("obj", "לקרוא", { m: "4 מתוך 5", ts: -3 }), { k: "obj", d: "", r: "", t: "לקרוא", m: "4 מתוך 5", ts: 0 }],
    [E("goal", long, { ts: "7" }), { k: "goal", d: "", r: "", t: long.slice(0, 1200), m: "", ts: 0 }],
    [E("str", long), { k: "str", d: "", r: "", t: long.slice(0, 300), m: "", ts: 0 }],
    [E("meth", long), { k: "meth", d: "", r: "", t: long.slice(0, 1500), m: "", ts: 0 }],
    [E("obj", long, { m: long }), { k: "obj", d: "", r: "", t: long.slice(0, 600), m: long.slice(0, 200), ts: 0 }],
    // A cut never leaves half an alternative or a field.
    [E("str", "א".repeat(290) + " [כותב|כותבת]"), { k: "str", d: "", r: "", t: "א".repeat(290), m: "", ts: 0 }],
    [E("dif", "א".repeat(297) + " {שם}"), { k: "dif", d: "", r: "", t: "א".repeat(297), m: "", ts: 0 }],
    [E("STR", "x"), null], [E("toString", "x"), null], [E("goal", "   \n "), null], [E("goal", 5), null], ["str", null], [null, null],
  ];
  for (const [v, want] of rows) {
    const got = B.norm({ items: [v] }).items;
    if (!want) { assert.equal(got.length, 0, JSON.stringify(v)); continue; }
    const { id, ts, ...rest } = got[0];
    assert.match(id, /^[0-9a-z]{6,40}$/);
    assert.deepEqual(plain({ ...rest, ts }), { ...want, ts: want.ts }, JSON.stringify(v).slice(0, 80));
  }
  // One by key: kind, domain, role and the texts with blanks collapsed; the first stays.
  const b = B.norm({ items: [
    E("str", "כותב  יפה", { id: "a", d: "read" }), E("str", " כותב יפה ", { id: "b", d: "read" }),
    E("str", "כותב יפה", { id: "a" }), E("dif", "כותב יפה", { id: "c", d: "read" }),
    E("meth", "x", { r: "mc", id: "d" }), E("meth", "x", { r: "hr", id: "e" }), E("meth", "x", { r: "mc", id: "f" }),
  ] });
  assert.deepEqual(plain(b.items.map((e) => e.id.length > 1 ? "new" : e.id)), ["a", "new", "c", "d", "e"]);
  assert.equal(B.key(E("str", "כותב  יפה ", { d: "read" })), B.key(E("str", "כותב יפה", { d: "read" })));
  assert.notEqual(B.key(E("str", "כותב יפה", { d: "read" })), B.key(E("str", "כותב יפה")));
  // At most MAX entries, the first kept.
  const many = Array.from({ length: B.MAX + 5 }, (_, i) => E("str", "ניסוח " + i));
  const n = B.norm({ items: many }).items;
  assert.equal(n.length, B.MAX);
  assert.equal(n[B.MAX - 1].t, "ניסוח " + (B.MAX - 1));
  // Core.normalize takes it, and normalising again changes nothing.
  const doc = Core.normalize({ bank: { items: many } });
  assert.deepEqual(plain(Core.normalize(plain(doc)).bank), plain(doc.bank));
});

test("add, update, remove and restore: new records, duplicates refused, the undo puts it back", () => {
  const b0 = B.norm({ items: [E("str", "[מכיר|מכירה] אותיות", { id: "a", d: "read", ts: 1 })] });
  const frozen = JSON.stringify(b0);
  const r1 = B.add(b0, E("goal", "{שם} [יקרא|תקרא] בשטף", { d: "read" }));
  assert.equal(r1.dup, false);
  assert.equal(r1.bank.items.length, 2);
  assert.equal(r1.bank.items[1].id, r1.id);
  assert.ok(r1.bank.items[1].ts > 1);
  const r2 = B.add(r1.bank, E("str", " [מכיר|מכירה]   אותיות", { d: "read" }));
  assert.deepEqual([r2.dup, r2.id, r2.bank.items.length], [true, "a", 2]);
  assert.equal(B.add(r1.bank, E("nope", "x")).bank.items.length, 2);
  // Editing into another entry's wording is refused.
  const u1 = B.update(r1.bank, r1.id, { t: "[מכיר|מכירה] אותיות", k: "str" });
  assert.deepEqual([u1.dup, u1.bank.items[1].k], [true, "goal"]);
  const u2 = B.update(r1.bank, "a", { t: "[מכיר|מכירה] את כל האותיות", d: "" });
  assert.deepEqual([u2.dup, u2.bank.items[0].t, u2.bank.items[0].d, u2.bank.items[0].id], [false, "[מכיר|מכירה] את כל האותיות", "", "a"]);
  assert.equal(B.update(r1.bank, "a", { t: "  " }).bank.items[0].t, "[מכיר|מכירה] אותיות", "an empty text is no edit");
  const rm = B.remove(u2.bank, "a");
  assert.deepEqual([rm.at, rm.entry.id, rm.bank.items.length], [0, "a", 1]);
  assert.deepEqual(plain(B.restore(rm.bank, rm.entry, rm.at)), plain(u2.bank));
  assert.equal(B.remove(u2.bank, "zz").at, -1);
  assert.equal(JSON.stringify(b0), frozen, "the arguments stay as they were");
  // A full bank takes no more.
  const full = B.norm({ items: Array.from({ length: B.MAX }, (_, i) => E("str", "ניסוח " + i)) });
  const r3 = B.add(full, E("str", "עוד אחד"));
  assert.deepEqual([r3.id, r3.bank.items.length, r3.full], ["", B.MAX, true]);
});

test("list: kind, domain with the entries of any domain, role, search without points or kinds of geresh, newest first", () => {
  const bank = B.norm({ items: [
    E("str", "[קורא|קוראת] בשטף", { id: "1", d: "read", ts: 10 }),
    E("str", "[מחשב|מחשבת] בע\"פ", { id: "2", d: "math", ts: 30 }),
    E("str", "משתמש במילון של כיתה ד'", { id: "3", d: "", ts: 20 }),
    E("meth", "הקראת ההוראות", { id: "4", r: "mc", ts: 5 }),
    E("meth", "שיחה בבית", { id: "5", r: "hr", ts: 6 }),
    E("meth", "תיווך", { id: "6", ts: 7 }),
    E("obj", "לקרוא 40 מילים", { id: "7", m: "בְּדַקָּה אחת", ts: 8 }),
  ] });
  const ids = (q) => B.list(bank, q).map((e) => e.id).join(",");
  const rows = [
    [{ k: "str" }, "2,3,1"],
    [{ k: "str", d: "read" }, "3,1"],
    [{ k: "meth", r: "mc" }, "6,4"],
    [{ k: "meth" }, "6,5,4"],
    [{ k: "str", q: "קוראת" }, "1"],          // the girl's form of an alternative
    [{ k: "str", q: "קורא בשטף" }, "1"],       // and the boy's
    [{ k: "str", q: "בע״פ" }, "2"],            // gershayim for a quote
    [{ k: "str", q: "כיתה  ד׳" }, "3"],        // geresh for an apostrophe, blanks
    [{ k: "obj", q: "בדקה" }, "7"],            // the measure, without its points
    [{ k: "str", q: "אין כזה" }, ""],
  ];
  for (const [q, want] of rows) assert.equal(ids(q), want, JSON.stringify(q));
});

test("import: a colleague's export or a backup file; entries present not doubled, taken ids renamed", () => {
  const mine = B.norm({ items: [
    E("str", "[קורא|קוראת] בשטף", { id: "a", d: "read", ts: 1 }),
    E("goal", "{שם} [יקרא|תקרא] בשטף", { id: "b", d: "read", ts: 2 }),
  ] });
  const theirs = B.norm({ items: [
    E("str", "[קורא|קוראת]  בשטף ", { id: "x", d: "read" }),   // present (blanks differ)
    E("str", "[קורא|קוראת] בשטף", { id: "y", d: "math" }),       // another domain: new
    E("obj", "לקרוא 40 מילים", { id: "a", m: "בדקה" }),          // new, its id taken here
  ] });
  const exp = B.exportDoc(theirs);
  assert.deepEqual(plain(exp), { v: 1, kind: "bank", students: [], bank: plain(theirs) });
  const r = B.importText(mine, JSON.stringify(exp));
  assert.deepEqual([r.error, r.added, r.present, r.left], [null, 2, 1, 0]);
  assert.deepEqual(plain(r.bank.items.slice(0, 2)), plain(mine.items));
  assert.deepEqual(plain(r.bank.items.slice(2).map((e) => e.d + ":" + e.t)), ["math:[קורא|קוראת] בשטף", ":לקרוא 40 מילים"]);
  assert.equal(r.bank.items[2].id, "y");
  assert.notEqual(r.bank.items[3].id, "a");
  assert.equal(new Set(r.bank.items.map((e) => e.id)).size, 4);
  // The same file again adds nothing.
  const again = B.importText(r.bank, JSON.stringify(exp));
  assert.deepEqual([again.error, again.added, again.present, again.bank.items.length], [null, 0, 3, 4]);
  // A backup file of the program: plans, settings and the bank.
  const backup = Core.normalize({ students: [{ name: "נועה" }], bank: theirs });
  const rb = B.importText(B.norm({}), JSON.stringify(backup));
  assert.deepEqual([rb.error, rb.added, rb.bank.items.length], [null, 3, 3]);
  // What does not fit under MAX is counted, not an error.
  const nearly = B.norm({ items: Array.from({ length: B.MAX - 1 }, (_, i) => E("str", "ניסוח " + i)) });
  const rf = B.importText(nearly, JSON.stringify(exp));
  assert.deepEqual([rf.error, rf.added, rf.left, rf.bank.items.length], [null, 1, 2, B.MAX]);
});

test("import: hostile or wrong files are refused with a Hebrew sentence and the bank unchanged", () => {
  const mine = B.norm({ items: [E("str", "[קורא|קוראת] בשטף", { id: "a", ts: 1 })] });
  const before = JSON.stringify(mine);
  const deep = "[".repeat(200000) + "]".repeat(200000);
  const rows = [
    // [what, file text]
    ["not JSON", "PK\u0003\u0004 not json"],
    ["empty", ""],
    ["a number", "5"],
    ["an array", "[1,2]"],
    ["no bank: a plan file", JSON.stringify({ v: 1, students: [{ name: "נועה" }] })],
    ["a bank of the wrong type", JSON.stringify({ bank: "x" })],
    ["items of the wrong type", JSON.stringify({ bank: { items: { 0: { k: "str", t: "x" } } } })],
    ["entries of the wrong types", JSON.stringify({ bank: { items: [5, "x", null, [], { k: 7, t: "x" }, { k: "str", t: 5 }, { k: "str" }] } })],
    ["prototype keys only", '{"bank":{"items":[{"__proto__":{"k":"str","t":"x"}},{"constructor":{"k":"str"}}]},"__proto__":{"bank":{"items":[{"k":"str","t":"x"}]}}}'],
    ["deep nesting", '{"bank":{"items":[' + deep + "]}}"],
    ["deep nesting as the bank", '{"bank":' + deep + "}"],
    ["larger than 20 MB", JSON.stringify({ bank: { items: [E("str", "x".repeat(21 * 1024 * 1024))] } })],
    ["larger than 20 MB in Hebrew letters (two bytes each)", JSON.stringify({ bank: { items: [E("str", "ש".repeat(11 * 1024 * 1024))] } })],
  ];
  for (const [what, text] of rows) {
    const r = B.importText(mine, text);
    assert.match(String(r.error), /^[\u05D0-\u05EA]/, what);
    assert.equal(r.added, 0, what);
    assert.equal(JSON.stringify(r.bank), before, what);
  }
  assert.equal(B.importText(mine, null).added, 0);
  assert.equal(JSON.stringify(mine), before);
  assert.equal({}.k, undefined, "nothing reached Object.prototype");
  // What is taken from a file is normalised: no prototype keys, no huge strings, no stray members.
  const r = B.importText(B.norm({}), '{"bank":{"items":[{"k":"meth","t":"' + "ת".repeat(100000) +
    '","r":"__proto__","d":"constructor","id":"__proto__","extra":{"a":1},"__proto__":{"m":"x"}}' +
    ',{"k":"str","t":"ב","id":"__proto__"}]}}');
  assert.equal(r.error, null);
  const [e1, e2] = r.bank.items;
  assert.deepEqual(Object.keys(e1), ["id", "k", "d", "r", "t", "m", "ts"]);
  assert.deepEqual([e1.t.length, e1.r, e1.d, e1.m], [1500, "", "", ""]);
  assert.notEqual(e2.id, e1.id);
  // Millions of entries within 20 MB: looked at up to a bound, at most MAX kept.
  const millions = '{"bank":{"items":[' + Array(2000000).fill('{"k":"str","t":"x"}').join(",").slice(0, 19 * 1024 * 1024).replace(/,[^,]*$/, "") + "]}}";
  const rm = B.importText(B.norm({}), millions);
  assert.deepEqual([rm.error, rm.added, rm.present], [null, 1, 0]);
});

test("merge: this window's entries stay, new ones from elsewhere come, deleted ones here stay deleted", () => {
  const a = E("str", "א", { id: "a", ts: 1 }), b = E("str", "ב", { id: "b", ts: 1 }), c = E("str", "ג", { id: "c", ts: 1 });
  const bk = (...xs) => B.norm({ items: xs });
  const ids = (bank) => bank.items.map((e) => e.id + ":" + e.t).join(" ");
  const base = (...xs) => Object.fromEntries(xs.map((x) => [x.id, true]));
  const rows = [
    // [what, local, stored, base ids, want]
    ["an entry kept elsewhere comes", bk(a), bk(a, b), base(a), "a:א b:ב"],
    ["an entry deleted here stays deleted", bk(a), bk(a, b), base(a, b), "a:א"],
    ["an entry deleted elsewhere stays here, where it is still", bk(a, b), bk(a), base(a, b), "a:א b:ב"],
    ["an edit here wins", bk(E("str", "א2", { id: "a" })), bk(E("str", "א3", { id: "a" })), base(a), "a:א2"],
    ["the same wording kept in both is one", bk(a, c), bk(a, E("str", "ג", { id: "c2" })), base(a), "a:א c:ג"],
    ["nothing stored yet", bk(a), null, {}, "a:א"],
  ];
  for (const [what, local, stored, bi, want] of rows) assert.equal(ids(B.merge(local, stored, bi)), want, what);
});
