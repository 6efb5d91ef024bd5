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
    // The alternatives and fields already written stay as they are.
    [girl, "{שם} [כותב|כותבת] בכיתה {כיתה} ושואלת.", "{שם} [כותב|כותבת] בכיתה {כיתה} [ושואל|ושואלת]."],
  ];
  for (const [s, text, want] of rows) {
    const r = B.template(text, s);
    assert.equal(r.t, want, text);
    assert.equal(r.name, want.includes("{שם}") && !text.includes("{שם}"), "name found: " + text);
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
