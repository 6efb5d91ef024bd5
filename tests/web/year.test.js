// The school year in Hebrew letters: the year after a written year, and the
// dates and reviews of a plan's period.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("path");

const SRC = process.env.PRAVIK_SOURCE_DIR || path.join(__dirname, "..", "..");
const Core = require(path.join(SRC, "web", "core.js"));

test("the year after a written year", () => {
  const cases = [
    ["תשפ״ז", "תשפ״ח"],
    ["תשפ״ט", "תש״ץ"],
    ["תש״ץ", "תשצ״א"],
    ["תשע״ד", "תשע״ה"],
    ["תשי״ד", "תשט״ו"],
    ["תשט״ו", "תשט״ז"],
    ["תשט״ז", "תשי״ז"],
    ["תשע״ט", "תש״ף"],
    ["תש״ף", "תשפ״א"],
    ["תשצ״ט", "ת״ת"],
    ["תרצ״ט", "ת״ש"],
    ["ה׳תשפ״ז", "ה׳תשפ״ח"],
    ["ה'תשפ\"ז", "ה׳תשפ״ח"],
    ['תשפ"ז', "תשפ״ח"],
    ["תשפז", "תשפ״ח"],
    ["  תשפ״ז ", "תשפ״ח"],
    ["א׳", "ב׳"],
    // what it cannot read
    ["", ""],
    ["2026", ""],
    ["תשפ״ז-תשפ״ח", ""],
    ["שנת תשפ״ז", ""],
    ["תשיה", ""],            // 15 is ט״ו
    ["תשפ״ף", ""],            // two tens
    ["זפשת", ""],            // letters out of order
    ["תתקצ״ט", ""],          // no year after 999 in this count
    ["abc", ""],
    [null, ""],
    [5787, ""],
  ];
  for (const [y, want] of cases) assert.equal(Core.nextYearText(y), want, JSON.stringify(y));
});

// An independent reading of the letters: their values summed, and the shape
// of the writing checked (gershayim before the last letter, letters falling).
const VAL = { א: 1, ב: 2, ג: 3, ד: 4, ה: 5, ו: 6, ז: 7, ח: 8, ט: 9, י: 10, כ: 20, ך: 20, ל: 30, מ: 40, ם: 40, נ: 50, ן: 50, ס: 60,
  ע: 70, פ: 80, ף: 80, צ: 90, ץ: 90, ק: 100, ר: 200, ש: 300, ת: 400 };
function read(t) {
  assert.match(t, /^[\u05D0-\u05EA]+\u05F4[\u05D0-\u05EA]$/, t);
  const letters = t.replace("\u05F4", "");
  const vals = Array.from(letters, (c) => VAL[c]);
  for (let i = 1; i < vals.length; i++) assert.ok(vals[i] <= vals[i - 1], t + ": letters out of order");
  assert.ok(!/[ךםןףץ]./.test(letters), t + ": a final letter inside");
  return vals.reduce((a, b) => a + b, 0);
}

test("every year from תש״פ to תת״ק is followed by the next number", () => {
  let y = "תש״פ";
  assert.equal(read(y), 780);
  for (let n = 781; n <= 900; n++) {
    const next = Core.nextYearText(y);
    assert.equal(read(next), n, y + " → " + next);
    assert.equal(Core.yearNumber(next), n, next);
    y = next;
  }
  assert.equal(y, "תת״ק");
});

test("the review a plan waits for, from its period and its meetings", () => {
  // 2026-09-01 to 2027-06-20 is 292 days; its middle is day 146, 2027-01-25.
  const plan = (reviews, to = "2027-06-20", from = "2026-09-01") => Core.student({ from, to, reviews });
  const mid = (date, more) => Object.assign({ kind: "mid", date }, more);
  const end = (date, more) => Object.assign({ kind: "end", date }, more);
  const cases = [
    ["nothing held, early in the year", plan([]), "2026-10-01", { kind: "mid", date: "2027-01-25", overdue: false }],
    ["on the day itself it is not late", plan([]), "2027-01-25", { kind: "mid", date: "2027-01-25", overdue: false }],
    ["the middle passed", plan([]), "2027-02-01", { kind: "mid", date: "2027-01-25", overdue: true }],
    ["mid-year held", plan([mid("2027-01-20")]), "2027-02-01", { kind: "end", date: "2027-06-20", overdue: false }],
    ["mid-year set for a later day", plan([mid("2027-02-10")]), "2027-02-01", { kind: "mid", date: "2027-02-10", overdue: false }],
    ["undated but written counts as held", plan([mid("", { decisions: "להמשיך" })]), "2027-02-01", { kind: "end", date: "2027-06-20", overdue: false }],
    ["undated and empty does not", plan([mid("")]), "2027-02-01", { kind: "mid", date: "2027-01-25", overdue: true }],
    ["a year-end meeting set early", plan([mid("2027-01-20"), end("2027-06-01")]), "2027-02-01", { kind: "end", date: "2027-06-01", overdue: false }],
    ["the year over, no meeting at all", plan([]), "2027-07-01", { kind: "end", date: "2027-06-20", overdue: true }],
    ["no end date: the 30th of June", plan([], ""), "2026-10-01", { kind: "mid", date: "2027-01-30", overdue: false }],
    ["an end before the start: the 30th of June", plan([], "2026-01-01"), "2026-10-01", { kind: "mid", date: "2027-01-30", overdue: false }],
    ["year-end held", plan([end("2027-06-15")]), "2027-06-16", null],
    ["a start it cannot read", plan([], "", "1.9.26"), "2026-10-01", null],
  ];
  for (const [what, s, today, want] of cases) assert.deepEqual(Core.dueReview(s, today), want, what);
  assert.equal(Core.dueReview(plan([]), "soon"), null);
});

test("targets in measures, numbers in entries, and the share reached", () => {
  const nums = [["ב-90% דיוק", 90], ["4 מתוך 5 תרגילים", 4], ["42 מילים בדקה", 42], ["2,5 דקות", 2.5], ["3.5", 3.5],
    ["בלי מספר", null], ["", null], [undefined, null]];
  for (const [t, want] of nums) assert.equal(Core.target(t), want, String(t));
  const area = { objs: [{ status: "done" }, { status: "stopped" }, { status: "partial" }, { status: "" }] };
  assert.deepEqual(Core.reached(area), { done: 1, all: 3 });
  assert.deepEqual(Core.reached({ areas: [area, { objs: [{ status: "done" }] }, { objs: [] }] }), { done: 2, all: 4 });
  assert.deepEqual(Core.reached({ areas: [] }), { done: 0, all: 0 });
});
