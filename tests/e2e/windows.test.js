// Two windows on one running copy: two pages of one browser (they hear each
// other's saves) and two separate browsers (they learn of them by asking the
// server). Plans made and edited in each, in turn and at the same time, all
// reach data.json and both windows; the same plan edited in both at once is
// kept twice, the other window's version marked.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const h = require("./helpers/app.js");

const TAIL = " - מחלון אחר";

async function openIn(ctx, app) {
  const page = await ctx.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(String(e)));
  await page.goto(app.url);
  await page.waitForFunction(() => typeof Editor !== "undefined" && Editor.arrived());
  return page;
}

const names = (page) => page.evaluate(() => Editor.data().students.map((s) => s.name).sort());
const sorted = (a) => a.slice().sort();

// Waits until the window holds exactly these plan names, in its data and in its list.
async function waitNames(page, want, ms = 12000) {
  const until = Date.now() + ms;
  let got;
  for (;;) {
    got = await names(page);
    const shown = sorted(await page.locator("#sl .si b").allTextContents());
    if (JSON.stringify(got) === JSON.stringify(sorted(want)) && JSON.stringify(shown) === JSON.stringify(sorted(want))) return;
    if (Date.now() > until) assert.fail("the window holds " + JSON.stringify(got) + ", shows " + JSON.stringify(shown) + "; wanted " + JSON.stringify(sorted(want)));
    await h.sleep(100);
  }
}

async function choose(page, name) {
  await page.locator("#sl .si", { hasText: name }).first().click();
  await page.waitForFunction((n) => document.getElementById("fName") && document.getElementById("fName").value === n, name);
}

async function newPlan(page, name) {
  await page.click("#newBtn");
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === "fName");
  await page.fill("#fName", name);
}

const storedNames = (d) => d.students.map((s) => s.name).sort();

async function scenario(app, one, two) {
  // In turn: a plan made in each, each seen by the other.
  await newPlan(one, "אורי");
  await h.waitData(app, (d) => storedNames(d).join() === "אורי");
  await two.bringToFront();
  await waitNames(two, ["אורי"]);
  await newPlan(two, "בת-אל");
  await h.waitData(app, (d) => storedNames(d).join() === ["אורי", "בת-אל"].sort().join());
  await one.bringToFront();
  await waitNames(one, ["אורי", "בת-אל"]);
  await one.selectOption("#fGrade", "ד׳");
  await h.waitData(app, (d) => d.students.some((s) => s.name === "אורי" && s.grade === "ד׳"));

  // At the same time: each makes a plan and edits another one.
  await choose(two, "בת-אל");
  await Promise.all([
    (async () => { await newPlan(one, "גיל"); await one.selectOption("#fGrade", "ה׳"); })(),
    (async () => { await two.selectOption("#fGrade", "ב׳"); await newPlan(two, "דנה"); })(),
  ]);
  const all = ["אורי", "בת-אל", "גיל", "דנה"];
  const d = await h.waitData(app, (x) => storedNames(x).join() === sorted(all).join() &&
    x.students.some((s) => s.name === "גיל" && s.grade === "ה׳") && x.students.some((s) => s.name === "בת-אל" && s.grade === "ב׳"), 12000);
  assert.equal(d.students.find((s) => s.name === "אורי").grade, "ד׳");
  for (const p of [one, two]) { await p.bringToFront(); await waitNames(p, all); }

  // The same plan edited in both at once: both versions kept, one marked.
  await choose(one, "אורי");
  await choose(two, "אורי");
  await Promise.all([one.fill("#fName", "אורי כהן"), two.fill("#fName", "אורי לוי")]);
  const kept = (x) => {
    const n = storedNames(x);
    return n.length === 5 && (n.includes("אורי כהן") && n.includes("אורי לוי" + TAIL) ||
      n.includes("אורי לוי") && n.includes("אורי כהן" + TAIL));
  };
  const e = await h.waitData(app, kept, 12000);
  const both = storedNames(e);
  for (const p of [one, two]) { await p.bringToFront(); await waitNames(p, both); }
  // Ids stay one per plan.
  assert.equal(new Set(e.students.map((s) => s.id)).size, 5);
  assert.deepEqual(one.errors.concat(two.errors), []);
}

test("two pages of one browser on one copy lose nothing", async (t) => {
  const app = await h.startApp();
  app.accept();
  const browser = await h.launch();
  t.after(async () => { await browser.close(); await app.stop(); });
  const ctx = await browser.newContext({ viewport: { width: 1400, height: 900 }, locale: "he-IL", reducedMotion: "reduce" });
  const one = await openIn(ctx, app), two = await openIn(ctx, app);
  await scenario(app, one, two);
});

test("two separate browsers on one copy lose nothing", async (t) => {
  const app = await h.startApp();
  app.accept();
  const browser = await h.launch();
  t.after(async () => { await browser.close(); await app.stop(); });
  const mk = () => browser.newContext({ viewport: { width: 1400, height: 900 }, locale: "he-IL", reducedMotion: "reduce" });
  const one = await openIn(await mk(), app), two = await openIn(await mk(), app);
  await scenario(app, one, two);
});
