// The plan's year in the real program: the plan list with each plan's next
// review and share reached, sorted by the due date with an overdue plan
// marked; and the next year's plan made from a plan with statuses and
// entries, opened in the editor.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./helpers/app.js");
const Core = require("../../web/plan.js");

let app, browser;
before(async () => { app = await h.startApp(); app.accept(); browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); if (app) await app.stop(); });

// Dates around today, as the page counts them (local time).
const day = (n) => { const d = new Date(); d.setDate(d.getDate() + n); return Core.ymd(d); };
const texts = (page, sel) => page.locator(sel).allTextContents();
const P = Core.plan;

// A plan at the end of its year: a reached objective and a partly reached one
// with entries in reading, one in progress in attention; made through the
// model's own rules, as the editor records them.
function yearPlan() {
  let s = Core.student({ id: "noa", name: "נועה לוי", grade: "ד׳", school: "אלון", year: "תשפ״ז",
    from: day(-100), to: day(180), notes: "אובחנה בכיתה ב׳.",
    staff: [{ id: "t1", role: "tm" }, { id: "m1", role: "mc", name: "רונית" }],
    areas: [
      { id: "a1", d: "read", raw: "קוראת לאט", objs: [
        { id: "x1", t: "תקרא קטע של 60 מילים בדקה.", m: "60 מילים בדקה", meth: { t1: "קריאה חוזרת" } },
        { id: "x2", t: "תענה על שאלות הבנה.", m: "4 מתוך 5 שאלות", meth: { t1: "שאלות מנחות" } },
      ] },
      { id: "a2", d: "attn", objs: [{ id: "y1", t: "תתמיד במשימה 15 דקות.", m: "4 מתוך 5 שיעורים" }] },
    ] });
  s = P.setStatus(s, "a1", "x1", "done");
  s = P.setStatus(s, "a1", "x2", "partial");
  s = P.setStatus(s, "a2", "y1", "progress");
  s = P.addEntry(s, "a1", "x1", { date: day(-60), value: "40 מילים בדקה" });
  s = P.addEntry(s, "a1", "x1", { date: day(-10), value: "62 מילים בדקה" });
  s = P.addEntry(s, "a1", "x2", { date: day(-30), value: "3 מתוך 5" });
  return s;
}

// The caseload, stored in no order of its reviews. Each plan's mid-year
// meeting falls at the middle of its period.
function caseload() {
  return { cur: "noa", students: [
    yearPlan(),                                                               // mid at +40
    { id: "soon", name: "רון כהן", grade: "ב׳", from: day(-30), to: day(250) },  // mid at +110
    { id: "late", name: "דנה אבידן", grade: "ה׳", from: day(-200), to: day(100) }, // mid at −50: late
    { id: "held", name: "יואב מזרחי", grade: "ג׳", from: day(-100), to: day(100),
      reviews: [{ kind: "mid", date: day(-10), summary: "התקדמות טובה" }] },   // end at +100
    { id: "near", name: "מאיה פרץ", grade: "ו׳", from: day(-100), to: day(140) }, // mid at +20
  ] };
}

test("the plan list: the next review and the share reached of each plan, sorted by the due date, the overdue plan marked", async () => {
  app.writeData(caseload());
  const page = await h.openMain(browser, app);
  const dmy = (n) => Core.dmy(day(n));
  assert.deepEqual(await texts(page, "#sl .si b"), ["נועה לוי", "רון כהן", "דנה אבידן", "יואב מזרחי", "מאיה פרץ"]);
  assert.deepEqual(await texts(page, "#sl .si small"), ["כיתה ד׳ · 2 תחומים · הושגו 1 מתוך 3", "כיתה ב׳ · עוד אין תחומים",
    "כיתה ה׳ · עוד אין תחומים", "כיתה ג׳ · עוד אין תחומים", "כיתה ו׳ · עוד אין תחומים"]);
  assert.deepEqual(await texts(page, "#sl .si .due"), [
    "🗓 ישיבת אמצע שנה " + dmy(40),
    "🗓 ישיבת אמצע שנה " + dmy(110),
    "⚠ באיחור: ישיבת אמצע שנה " + dmy(-50),
    "🗓 ישיבת סוף שנה " + dmy(100),
    "🗓 ישיבת אמצע שנה " + dmy(20),
  ]);
  assert.deepEqual(await texts(page, "#sl .si.late b"), ["דנה אבידן"]);

  await page.click("#sortDue");
  assert.equal(await page.getAttribute("#sortDue", "aria-pressed"), "true");
  assert.deepEqual(await texts(page, "#sl .si b"), ["דנה אבידן", "מאיה פרץ", "נועה לוי", "יואב מזרחי", "רון כהן"]);
  // The search keeps the order; choosing a plan keeps it too.
  await page.fill("#find", "ה׳");
  assert.deepEqual(await texts(page, "#sl .si b"), ["דנה אבידן"]);
  await page.fill("#find", "");
  await page.click("#sl .si:nth-child(2)");
  assert.equal(await page.inputValue("#fName"), "מאיה פרץ");
  assert.deepEqual(await texts(page, "#sl .si b"), ["דנה אבידן", "מאיה פרץ", "נועה לוי", "יואב מזרחי", "רון כהן"]);
  await h.shot(page, "plan-list-due", { clip: { x: 0, y: 0, width: 1400, height: 700 } });
  assert.deepEqual(await h.axe(page, "the list by due date"), []);
  await page.click("#sortDue");
  assert.deepEqual(await texts(page, "#sl .si b"), ["נועה לוי", "רון כהן", "דנה אבידן", "יואב מזרחי", "מאיה פרץ"]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the next year's plan: made from the plan, opened, the old plan as it was", async () => {
  app.writeData(caseload());
  const page = await h.openMain(browser, app);
  const before = app.readData().students.find((s) => s.id === "noa");
  await page.click("#nextBtn");
  await page.waitForFunction(() => Editor.plan().prev === "noa");
  // It is first in the list and open in the editor.
  assert.equal(await page.locator("#sl .si.on b").textContent(), "נועה לוי");
  assert.equal(await page.locator("#sl .si").count(), 6);
  assert.equal(await page.inputValue("#fGrade"), "ה׳");
  assert.equal(await page.inputValue('[data-k="year"]'), "תשפ״ח");
  const from = day(-100), md = from.slice(5) === "02-29" ? "02-28" : from.slice(5);
  assert.equal(await page.inputValue('[data-k="from"]'), (+from.slice(0, 4) + 1) + "-" + md);
  assert.match(await page.inputValue("#fNotes"), /^אובחנה בכיתה ב׳\.\n\nיעדים שהושגו בשנת תשפ״ז:\n- .+: תקרא קטע של 60 מילים בדקה$/);
  await h.drawAreas(page);
  // Reading carries the partly reached objective only; attention its one.
  const objs = await page.locator('[data-of="t"]').evaluateAll((els) => els.map((e) => e.value));
  assert.deepEqual(objs, ["תענה על שאלות הבנה.", "תתמיד במשימה 15 דקות."]);
  const base = await page.locator('[data-af="base"]').first().inputValue();
  assert.ok(base.startsWith("בסוף שנת תשפ״ז: תקרא קטע של 60 מילים בדקה – 62 מילים בדקה; תענה על שאלות הבנה – 3 מתוך 5.\n"), base);
  assert.equal(await page.locator('[data-auto="base"]').first().textContent(), "נערך ידנית");
  await page.evaluate(() => window.scrollTo(0, 0));
  await h.shot(page, "next-year-plan");
  // A new plan has no progress yet: its line shows no share reached.
  assert.equal(await page.locator("#sl .si.on small").textContent(), "כיתה ה׳ · 2 תחומים");

  const d = await h.waitData(app, (x) => x.students.length === 6);
  const n = d.students[0];
  assert.equal(d.cur, n.id);
  assert.deepEqual([n.prev, n.reviews, n.areas[0].objs.map((o) => [o.status, o.log.length, o.eval])], ["noa", [], [["", 0, ""]]]);
  assert.deepEqual(d.students.find((s) => s.id === "noa"), before, "the old plan is stored as it was");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
