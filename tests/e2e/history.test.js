// The history of the plans and the ways back in the real program: a plan
// written and deleted the same day brought back from "היסטוריה"; a delete
// undone from its message after more than ten seconds; a day's backup
// restored and undone from the history, the settings kept unless asked; a
// backup file's settings taken only when asked, and a file whose plans are
// all here already said so.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const h = require("./helpers/app.js");

let app, browser;
before(async () => { app = await h.startApp(); app.accept(); browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); if (app) await app.stop(); });

const names = (d) => d.students.map((s) => s.name);
const shown = (page) => page.locator("#sl .si b").allTextContents();
// The list drawn once the save's answer is in (data.json is written a moment before).
const drawn = (page, want) => page.waitForFunction((w) =>
  JSON.stringify([...document.querySelectorAll("#sl .si b")].map((b) => b.textContent).sort()) === JSON.stringify(w.slice().sort()), want);

async function fresh(v) {
  if (v) app.writeData(v);
  else fs.rmSync(app.dataPath, { force: true });
  return h.openMain(browser, app);
}

async function newPlan(page, name) {
  await page.click("#newBtn");
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === "fName");
  await page.fill("#fName", name);
  await h.waitData(app, (d) => d.students.some((s) => s.name === name));
}

async function del(page) {
  await page.click("#delBtn");
  await page.click("#askYes");
}

async function openHistory(page) {
  await page.click("#backupBtn");
  await page.locator("#hlist .bk").first().waitFor();
}

test("a plan written and deleted the same day comes back from the history; a delete is undone after ten seconds", async () => {
  const page = await fresh(null);
  await newPlan(page, "תמר");
  await page.click("#addArea");
  await page.locator("#dpick button").first().click();
  const tamar = await h.waitData(app, (d) => d.students[0].areas.length === 1);
  await del(page);
  await h.waitData(app, (d) => d.students.length === 0);

  await openHistory(page);
  const row = page.locator("#hlist .bk", { hasText: "לפני מחיקת תוכנית" }).first();
  const today = new Date(), two = (x) => String(x).padStart(2, "0");
  const dmy = `${two(today.getDate())}.${two(today.getMonth() + 1)}.${today.getFullYear()}`;
  assert.match(await row.textContent(), new RegExp(`^${dmy.replace(/\./g, "\\.")} · \\d\\d:\\d\\dלפני מחיקת תוכנית · תוכנית אחתפתיחה$`));
  await h.shot(page, "history-list");
  assert.deepEqual(await h.axe(page, "history"), []);
  await row.locator("button").click();
  await page.locator("#snapDlg").waitFor();
  assert.match(await page.textContent("#snapTitle"), /^היסטוריה: \d\d\.\d\d\.\d{4} בשעה \d\d:\d\d$/);
  assert.match(await page.textContent("#snapList"), /תמר.*כבר לא ברשימה/);
  await h.shot(page, "history-snapshot");
  await page.click("#snapList [data-sp]");
  const back = await h.waitData(app, (d) => d.students.length === 1);
  assert.deepEqual(back.students[0], tamar.students[0], "the plan as it was, areas and all");
  await drawn(page, ["תמר"]);
  await page.waitForFunction(() => document.getElementById("fName").value === "תמר");

  // Undo: the message keeps its button for more than ten seconds.
  await newPlan(page, "עומר");
  const before = await h.waitData(app, (d) => d.students.length === 2);
  await del(page);
  await page.locator("#toastBtns button").waitFor();
  assert.equal(await page.textContent("#toastText"), "התוכנית של עומר נמחקה.");
  assert.equal(await page.textContent("#toastBtns button"), "↩ ביטול");
  await h.shot(page, "undo-delete");
  await h.waitData(app, (d) => d.students.length === 1);
  await page.waitForTimeout(10500);
  await page.click("#toastBtns button");
  const undone = await h.waitData(app, (d) => d.students.length === 2);
  assert.deepEqual(undone.students.find((s) => s.name === "עומר"), before.students.find((s) => s.name === "עומר"));
  await drawn(page, ["עומר", "תמר"]);
  await page.waitForFunction(() => document.getElementById("fName").value === "עומר");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a day restored keeps the settings unless asked, and is undone from the history", async () => {
  const bdir = path.join(app.cfgDir, "backups");
  fs.rmSync(bdir, { recursive: true, force: true });
  const page = await fresh({ v: 1, students: [{ id: "n1", name: "היום א" }, { id: "n2", name: "היום ב" }, { id: "n3", name: "היום ג" }],
    cur: "n1", set: { school: "עכשיו" } });
  // Any change: the stored data gets its revision from the server.
  await page.selectOption("#fGrade", "ג׳");
  await h.waitData(app, (d) => d.students[0].grade === "ג׳");
  const now = app.readData();
  fs.mkdirSync(bdir, { recursive: true });
  fs.writeFileSync(path.join(bdir, "data-2026-03-05.json"), JSON.stringify({ v: 1,
    students: [{ id: "a1", name: "אורי" }, { id: "b2", name: "בתיה" }], cur: "b2", set: { school: "ישן", tpl: "int" } }));

  await page.click("#backupBtn");
  await page.locator('#blist [data-bk="2026-03-05"]').click();
  await page.locator("#rsDlg").waitFor();
  assert.equal(await page.textContent("#rsTitle"), "לחזור לגיבוי מ-05.03.2026?");
  assert.equal(await page.textContent("#rsText"),
    "כל התוכניות שיש עכשיו (3 תוכניות) יוחלפו. במקומן יבואו 2 תוכניות מהגיבוי. לפני כן נשמרת נקודה ב\"היסטוריה\", ואפשר לחזור ממנה למה שיש עכשיו.");
  assert.equal(await page.isChecked("#rsSet"), false);
  assert.match(await page.textContent("#rsSetText"), /^גם ההגדרות מהגיבוי \(שם בית הספר, .*ומראה החלון\): ההגדרות של עכשיו יוחלפו$/);
  await page.click("#rsYes");
  let d = await h.waitData(app, (x) => x.students.length === 2);
  assert.deepEqual([names(d), d.cur, d.set.school, d.set.tpl], [["אורי", "בתיה"], "b2", "עכשיו", "std"]);
  await drawn(page, ["אורי", "בתיה"]);

  // Undone from the history: everything as it was before the restore.
  await openHistory(page);
  const row = page.locator("#hlist .bk", { hasText: "לפני שחזור גיבוי יומי" }).first();
  assert.match(await row.textContent(), /3 תוכניות/);
  await row.locator("button").click();
  await page.locator("#snapDlg").waitFor();
  await page.click("#snapAll");
  await page.locator("#rsDlg").waitFor();
  assert.match(await page.textContent("#rsText"), /^כל התוכניות שיש עכשיו \(2 תוכניות\) יוחלפו\. במקומן יחזרו 3 תוכניות מהנקודה הזאת\./);
  await page.click("#rsYes");
  d = await h.waitData(app, (x) => x.students.length === 3);
  const brief = (x) => x.students.map((s) => [s.id, s.name, s.grade || ""]);
  assert.deepEqual(brief(d), brief(now));
  assert.deepEqual([brief(d)[0][2], d.set.school], ["ג׳", "עכשיו"]);
  await drawn(page, ["היום א", "היום ב", "היום ג"]);

  // Asked for: the day's settings come too.
  await page.click("#backupBtn");
  await page.locator('#blist [data-bk="2026-03-05"]').click();
  await page.check("#rsSet");
  await page.click("#rsYes");
  d = await h.waitData(app, (x) => x.students.length === 2);
  assert.deepEqual([d.set.school, d.set.tpl], ["ישן", "int"]);
  // The message after a restore undoes it at once, settings and all.
  await page.waitForFunction(() => document.getElementById("toastText").textContent === "הגיבוי מ-05.03.2026 שוחזר.");
  await page.click("#toastBtns button");
  d = await h.waitData(app, (x) => x.students.length === 3);
  assert.deepEqual([d.set.school, d.set.tpl], ["עכשיו", "std"]);
  await drawn(page, ["היום א", "היום ב", "היום ג"]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a backup file's settings come only when asked; a file whose plans are all here says so", async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-hist-"));
  const file = path.join(tmp, "גיבוי.pravik");
  // Whole plans, as the program writes them: staff ids of their own.
  const A = { id: "fa", name: "אלה", grade: "ב׳", staff: [{ id: "m1", role: "tm" }] }, B = { id: "fb", name: "בני", staff: [{ id: "m2", role: "hr" }] };
  fs.writeFileSync(file, JSON.stringify({ v: 1, students: [A, B], cur: "fa", set: { school: "מקיף ג", year: "תשפ״ו" } }));
  const page = await fresh({ v: 1, students: [{ id: "c1", name: "כרמל" }], cur: "c1", set: { school: "שלי" } });
  const open = async (f) => {
    await page.click("#backupBtn");
    const [fc] = await Promise.all([page.waitForEvent("filechooser"), page.click("#kOpen")]);
    await fc.setFiles(f);
  };
  await open(file);
  await page.locator("#rsDlg").waitFor();
  assert.equal(await page.textContent("#rsTitle"), "להוסיף 2 תוכניות מהקובץ?");
  assert.equal(await page.isVisible("#rsSet"), true);
  assert.equal(await page.isChecked("#rsSet"), false);
  assert.match(await page.textContent("#rsSetText"), /^גם ההגדרות מהקובץ \(שם בית הספר, כותב\/ת התוכניות, שנת הלימודים, כיוון הדף, התבנית, כותרת המסמך, הלוגו ומראה החלון\)/);
  await page.click("#rsYes");
  let d = await h.waitData(app, (x) => x.students.length === 3);
  assert.deepEqual([names(d), d.set.school, d.set.year], [["כרמל", "אלה", "בני"], "שלי", ""]);

  // Again: nothing new in it, so nothing is added.
  await open(file);
  await page.waitForFunction(() => document.getElementById("toastText").textContent === "כל התוכניות של הקובץ הזה כבר כאן.");
  assert.equal(await page.isVisible("#rsDlg"), false);
  await page.waitForTimeout(700);
  assert.equal(app.readData().students.length, 3);

  // A file with one new plan among them, its settings asked for.
  fs.writeFileSync(file, JSON.stringify({ v: 1, students: [A, B, { id: "fd", name: "דור" }], set: { school: "מקיף ג", year: "תשפ״ו" } }));
  await page.keyboard.press("Escape");
  await open(file);
  await page.locator("#rsDlg").waitFor();
  assert.equal(await page.textContent("#rsTitle"), "להוסיף תוכנית אחת מהקובץ?");
  assert.match(await page.textContent("#rsText"), /2 תוכניות אחרות מהקובץ כבר כאן ולא יתווספו שוב\./);
  await page.check("#rsSet");
  await page.click("#rsYes");
  d = await h.waitData(app, (x) => x.students.length === 4);
  assert.deepEqual([names(d), d.set.school, d.set.year], [["כרמל", "אלה", "בני", "דור"], "מקיף ג", "תשפ״ו"]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a caseload nearing what a whole save can carry is warned of, once", async () => {
  // 27 plans of 12 areas × 12 objectives, three methods of 1500 Hebrew letters each: about 34 MB
  // as the page holds them.
  const text = "א".repeat(1500);
  const big = (i) => ({ id: "big" + i, name: "תלמיד " + i, staff: [{ id: "s1", role: "tm" }, { id: "s2", role: "mc" }, { id: "s3", role: "hr" }],
    areas: Array.from({ length: 12 }, (_, a) => ({ id: "a" + a, d: "read", objs: Array.from({ length: 12 }, (_, o) => ({
      id: "o" + o, t: "יעד", meth: { s1: text, s2: text, s3: text } })) })) });
  app.writeData({ v: 1, students: Array.from({ length: 27 }, (_, i) => big(i)), cur: "big0" });
  const page = await h.openMain(browser, app);
  await page.waitForFunction(() => !document.getElementById("toast").hidden, null, { timeout: 20000 });
  assert.match(await page.textContent("#toastText"),
    /^כל התוכניות יחד תופסות כבר 3\d MB\. שחזור גיבוי ופתיחת קובץ גיבוי אפשריים עד 40 MB: כדאי לשמור קובץ גיבוי ולמחוק תוכניות ישנות שכבר לא צריך\.$/);
  // Typing on saves by plan, without the warning again.
  await page.keyboard.press("Escape");
  await page.fill("#fName", "תלמיד אפס");
  await h.waitData(app, (d) => d.students[0].name === "תלמיד אפס", 15000);
  assert.equal(await page.isVisible("#toast"), false);
  await page.context().close();
  fs.rmSync(app.dataPath, { force: true });
});
