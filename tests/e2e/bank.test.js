// The teacher's own bank in the window: an edited objective kept as a
// template after she checks the boy's and the girl's text, found for a pupil
// of the other gender and written in his gender; her own marks and goals;
// search, edit and delete with an undo; the bank in data.json, the daily
// backup and the history; exported to a file and added to a fresh copy
// without doubling.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const h = require("./helpers/app.js");

let app, browser;
before(async () => {
  app = await h.startApp();
  app.accept();
  fs.mkdirSync(path.join(app.home, "Documents"), { recursive: true });
  browser = await h.launch();
});
after(async () => { if (browser) await browser.close(); if (app) await app.stop(); });

const GIRL = { id: "pg", name: "דנה כהן", g: "f", grade: "ד׳", areas: [{ id: "ag", d: "read", str: [0], dif: [1] }] };
const BOY = { id: "pb", name: "יואב לוי", g: "m", grade: "ה׳", areas: [{ id: "ab", d: "read" }] };

// data.json once it holds the window's current plan and bank.
async function stored(page, where = app) {
  await page.waitForTimeout(50);
  const want = await page.evaluate(() => JSON.stringify([Editor.plan(), Editor.data().bank]));
  const id = await page.evaluate(() => Editor.plan().id);
  return h.waitData(where, (d) => JSON.stringify([d.students.find((s) => s.id === id), d.bank]) === want, 4000);
}
const choosePlan = (page, id) => page.click(`#sl [data-s="${id}"]`);
// The keep dialog is open once its first field has the focus (a moment after
// it shows); typing before that could land in another field.
const keepOpen = (page) => page.waitForFunction(() => !document.getElementById("keepDlg").hidden &&
  document.activeElement && document.activeElement.id === "kpM");

test("an edited objective kept in her bank is found for a boy and written for him; marks, goals, search, edit, delete", async () => {
  app.writeData({ v: 1, students: [GIRL, BOY], cur: "pg" });
  const page = await h.openMain(browser, app);
  await choosePlan(page, "pg");
  const blk = page.locator('#areas [data-aid="ag"]');
  await blk.locator("[data-addnew]").click();
  const ob = blk.locator(".ob").last();
  await ob.locator('[data-of="t"]').fill("דנה תקרא בקול קטע של 100 מילים מספר של כיתה ד׳ ותבדוק את עצמה");
  await ob.locator('[data-of="m"]').fill("4 מתוך 5 קטעים");

  // Keeping it: the name and the grade are fields, the girl's words have
  // their masculine forms, and she corrects what the dialog missed.
  await ob.locator("[data-okeep]").click();
  await keepOpen(page);
  const boyText = await page.inputValue("#kpM");
  const girlText = await page.inputValue("#kpF");
  assert.equal(girlText, "{שם} תקרא בקול קטע של 100 מילים מספר של כיתה {כיתה} ותבדוק את עצמה");
  assert.match(boyText, /^\{שם\} יקרא בקול .* כיתה \{כיתה\} /);
  assert.match(await page.textContent("#keepFound"), /\{שם\}.*\{כיתה\}/);
  await page.fill("#kpM", "{שם} יקרא בקול קטע של 100 מילים מספר של כיתה {כיתה} ויבדוק את עצמו");
  assert.equal(await page.inputValue("#kpDom"), "read");
  await h.shot(page, "bank-keep-dialog");
  await page.click("#kpSave");
  let d = await stored(page);
  assert.equal(d.bank.items.length, 1);
  const kept = d.bank.items[0];
  assert.deepEqual([kept.k, kept.d, kept.m], ["obj", "read", "4 מתוך 5 קטעים"]);
  assert.ok(kept.t.includes("{שם}") && kept.t.includes("{כיתה}") && kept.t.includes("["), kept.t);

  // The same objective once more: recognised, not doubled.
  await ob.locator("[data-okeep]").click();
  await page.click("#kpSave");
  await page.waitForTimeout(100);
  assert.match(await page.textContent("#toastText"), /כבר שמור/);
  assert.equal((await stored(page)).bank.items.length, 1);

  // Her own strength for the girl, kept too.
  await blk.locator('[data-addown="s"]').click();
  await blk.locator('[data-ownadd="s"] input').fill("דנה עוזרת לחברים שלה בכיתה");
  await blk.locator('[data-ownadd="s"] input').press("Enter");
  assert.equal(await blk.locator('[data-ochip="s"][aria-pressed="true"]').textContent(), "דנה עוזרת לחברים שלה בכיתה");
  assert.match(await blk.locator('[data-af="base"]').inputValue(), /ודנה עוזרת לחברים שלה בכיתה|ועוזרת לחברים שלה בכיתה/);
  await blk.locator('[data-keepmark="s"]').click();
  await keepOpen(page);
  assert.equal(await page.inputValue("#kpM"), "{שם} עוזר לחברים שלו בכיתה");
  await page.click("#kpSave");
  // and the goal as she wrote it
  await blk.locator('[data-af="goal"]').fill("דנה תקרא ספר קריאה של כיתה ד׳ בהנאה");
  await blk.locator("[data-gkeep]").click();
  await keepOpen(page);
  assert.equal(await page.inputValue("#kpM"), "{שם} יקרא ספר קריאה של כיתה {כיתה} בהנאה");
  await page.click("#kpSave");
  d = await stored(page);
  assert.deepEqual(d.bank.items.map((e) => e.k).sort(), ["goal", "obj", "str"]);

  // The boy: each of her entries in his gender, with his name and grade.
  await choosePlan(page, "pb");
  const bb = page.locator('#areas [data-aid="ab"]');
  await bb.locator('[data-ochip="s"]').waitFor();
  assert.equal(await bb.locator('[data-ochip="s"]').textContent(), "יואב עוזר לחברים שלו בכיתה");
  assert.equal(await bb.locator('[data-ochip="s"]').getAttribute("aria-pressed"), "false");
  const opts = await bb.locator("[data-addlib] option").allTextContents();
  const mine = "⭐ יואב יקרא בקול קטע של 100 מילים מספר של כיתה ה׳ ויבדוק את עצמו";
  assert.ok(opts.includes(mine), opts.join(" | "));
  await bb.locator("[data-addlib]").selectOption({ label: mine });
  await bb.locator(".ob").first().waitFor();
  let p = await page.evaluate(() => JSON.parse(JSON.stringify(Editor.plan())));
  assert.deepEqual([p.areas[0].objs[0].t, p.areas[0].objs[0].m], [mine.slice(2), "4 מתוך 5 קטעים"]);
  assert.ok(Object.values(p.areas[0].objs[0].meth).some((t) => t), "the staff get methods from the pools");
  await bb.locator('[data-af="goalI"]').selectOption({ label: "⭐ יואב יקרא ספר קריאה של כיתה ה׳ בהנאה" });
  assert.equal(await bb.locator('[data-af="goal"]').inputValue(), "יואב יקרא ספר קריאה של כיתה ה׳ בהנאה");
  await bb.locator('[data-ochip="s"]').click();
  await bb.locator('[data-ochip="s"]').scrollIntoViewIfNeeded();
  await h.shot(page, "bank-in-editor");
  d = await stored(page);
  const boy = d.students.find((s) => s.id === "pb");
  assert.equal(boy.areas[0].ostr.length, 1);
  assert.equal(boy.areas[0].goal, "יואב יקרא ספר קריאה של כיתה ה׳ בהנאה");

  // A method from her bank: kept from one member, chosen for another objective.
  await bb.locator("[data-addnew]").click();
  const m0 = bb.locator(".ob").first().locator("[data-om]").first();
  await m0.fill("קריאה משותפת עם יואב בספר שהוא בחר, 10 דקות ביום");
  await bb.locator(".ob").first().locator("[data-mkeep]").first().click();
  await keepOpen(page);
  // A word the dialog did not know: she corrects the girl's text.
  assert.equal(await page.inputValue("#kpF"), "קריאה משותפת עם {שם} בספר שהיא בחר, 10 דקות ביום");
  await page.fill("#kpF", "קריאה משותפת עם {שם} בספר שהיא בחרה, 10 דקות ביום");
  await page.click("#kpSave");
  await bb.locator(".ob").nth(1).locator("[data-mpick]").first().click();
  await page.locator("#bankDlg").waitFor();
  assert.equal(await page.locator("#bankList [data-bid]").count(), 1, "only methods, of this member's role");
  await page.locator("#bankList [data-bpick]").click();
  assert.equal(await bb.locator(".ob").nth(1).locator("[data-om]").first().inputValue(), "קריאה משותפת עם יואב בספר שהוא בחר, 10 דקות ביום");

  // The bank dialog: search, edit, delete with an undo.
  await page.click("#bankBtn");
  await page.locator("#bankDlg").waitFor();
  assert.equal(await page.locator("#bankList [data-bid]").count(), 4);
  await page.fill("#bankQ", "בהנאה");
  assert.equal(await page.locator("#bankList [data-bid]").count(), 1);
  await h.shot(page, "bank-dialog");
  await page.fill("#bankQ", "");
  await page.selectOption("#bankK", "str");
  await page.locator("#bankList [data-bedit]").click();
  await keepOpen(page);
  await page.fill("#kpM", "{שם} עוזר לחברים שלו בכיתה ובהפסקה");
  await page.fill("#kpF", "{שם} עוזרת לחברים שלה בכיתה ובהפסקה");
  await page.click("#kpSave");
  assert.match(await page.textContent("#bankList"), /יואב עוזר לחברים שלו בכיתה ובהפסקה/);
  await page.locator("#bankList [data-bdel]").click();
  assert.equal((await stored(page)).bank.items.length, 3);
  await page.locator("#toastBtns button").click();
  d = await stored(page);
  assert.equal(d.bank.items.length, 4);
  assert.ok(d.bank.items.some((e) => e.t.includes("ובהפסקה")));
  // What was written in the boy's plan stays as it was.
  assert.equal(d.students.find((s) => s.id === "pb").areas[0].ostr[0].includes("ובהפסקה"), false);
  // The bank is in the history: the delete took a snapshot.
  const list = await page.evaluate(() => Base.api("/api/history"));
  const snap = list.find((x) => x.step === "bank");
  assert.ok(snap, JSON.stringify(list));
  const before = await page.evaluate((id) => Base.api("/api/historyread", { id }), snap.id);
  assert.equal(before.bank.items.length, 4, "the snapshot holds the bank as it stood before the delete");
  await page.keyboard.press("Escape");
  await page.click("#backupBtn");
  await page.locator("#hlist [data-step=bank]").first().waitFor();
  assert.match(await page.textContent("#hlist"), /לפני שינוי במאגר שלי/);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the bank exported to a file and added to a fresh copy, entries already there not doubled; a file that is no bank refused", async () => {
  const page = await h.openMain(browser, app);
  const docs = path.join(app.home, "Documents", "Pravik");
  const before = fs.existsSync(docs) ? fs.readdirSync(docs) : [];
  await page.click("#bankBtn");
  await page.click("#bankExp");
  let file = null;
  for (let i = 0; i < 60 && !file; i++) {
    await h.sleep(50);
    const now = fs.existsSync(docs) ? fs.readdirSync(docs).filter((n) => !before.includes(n) && n.startsWith("המאגר שלי")) : [];
    if (now.length) file = path.join(docs, now[0]);
  }
  assert.ok(file, "the export file was written");
  const mineItems = app.readData().bank.items;
  assert.equal(JSON.parse(fs.readFileSync(file, "utf8")).bank.items.length, mineItems.length);
  await page.context().close();

  const fresh = await h.startApp();
  try {
    fresh.accept();
    fresh.writeData({ v: 1, students: [{ id: "q", name: "רון", g: "m", areas: [{ id: "aq", d: "read" }] }], cur: "q",
      bank: { items: [{ id: "own1", k: "goal", d: "read", t: "{שם} [יקרא|תקרא] ספר קריאה של כיתה {כיתה} בהנאה" }] } });
    const p2 = await h.openMain(browser, fresh);
    await p2.click("#bankBtn");
    const bad = path.join(fresh.home, "not-a-bank.pravik");
    fs.writeFileSync(bad, "{\"v\":1,\"students\":[]}");
    for (const [f, want] of [[bad, /אין|אינו|לא/], [file, /נוספו למאגר 3 ניסוחים מהקובץ\. ניסוח אחד כבר היה במאגר/], [file, /כל הניסוחים שבקובץ כבר נמצאים במאגר שלך/]]) {
      const [fc] = await Promise.all([p2.waitForEvent("filechooser"), p2.click("#bankImp")]);
      await fc.setFiles(f);
      await p2.waitForFunction((w) => new RegExp(w).test(document.getElementById("toastText").textContent), want.source);
    }
    const d = await h.waitData(fresh, (x) => x.bank && x.bank.items.length === 4);
    // The day's first save made the day's backup, the bank in it.
    const day = fs.readdirSync(path.join(fresh.cfgDir, "backups")).filter((n) => n.startsWith("data-"))[0];
    assert.equal(JSON.parse(fs.readFileSync(path.join(fresh.cfgDir, "backups", day), "utf8")).bank.items.length, 4);
    assert.deepEqual(d.bank.items.map((e) => e.t).sort(), mineItems.map((e) => e.t).sort());
    // The imported entries show for the fresh copy's pupil in his gender.
    assert.equal(await p2.locator('[data-ochip="s"]').first().textContent(), "רון עוזר לחברים שלו בכיתה ובהפסקה");
    assert.deepEqual(p2.errors, []);
    await p2.context().close();
  } finally {
    await fresh.stop();
  }
});
