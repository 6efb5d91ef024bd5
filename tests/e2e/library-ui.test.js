// What the phrase library adds to the editor: a measured blank in the
// baseline is pointed out and selected until the teacher types the number,
// and a role's masculine label is chosen in the staff row.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./helpers/app.js");

let app, browser;
before(async () => {
  app = await h.startApp();
  app.accept();
  browser = await h.launch();
});
after(async () => { if (browser) await browser.close(); if (app) await app.stop(); });

test("a measured blank is shown, selected by its button and gone once the number is typed", async () => {
  app.writeData({ students: [{ id: "p1", name: "יוסי", g: "m", areas: [{ id: "a1", d: "read", dif: [0] }] }] });
  const page = await h.openMain(browser, app);
  const blk = page.locator("#areas .area").first();
  const hint = blk.locator("[data-blank]");
  const base = blk.locator('[data-af="base"]');
  assert.equal(await hint.isVisible(), false, "no blank, no hint");
  // Marking the measured difficulty puts the blank in the automatic baseline.
  await blk.locator('[data-chip="d"][data-i="8"]').click();
  assert.match(await base.inputValue(), /קורא __ מילים נכונות בדקה/);
  assert.equal(await hint.isVisible(), true);
  assert.deepEqual(await h.axe(page, "baseline with a blank"), []);
  await h.shot(page, "library-blank", { clip: await blk.boundingBox() });
  // The button selects the blank; typing replaces it and the hint goes.
  await hint.locator("[data-fill]").click();
  assert.equal(await page.evaluate(() => { const t = document.activeElement; return t.value.slice(t.selectionStart, t.selectionEnd); }), "__");
  await page.keyboard.type("35");
  assert.match(await base.inputValue(), /קורא 35 מילים נכונות בדקה/);
  assert.equal(await hint.isVisible(), false);
  const d = await h.waitData(app, (x) => x.students[0].areas[0].baseAuto === false);
  assert.match(d.students[0].areas[0].base, /35 מילים/);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the staff row offers each role's masculine label", async () => {
  app.writeData({ students: [{ id: "p1", name: "יוסי", staff: [{ id: "m1", role: "mc" }], areas: [] }] });
  const page = await h.openMain(browser, app);
  const sel = page.locator("#staff .srow").first().locator('[data-f="role"]');
  const options = await sel.locator("option").allTextContents();
  for (const name of ["מחנכת", "מחנך", "יועצת", "יועץ", "פסיכולוגית", "פסיכולוג", "רכזת שילוב", "רכז שילוב"]) {
    assert.ok(options.includes(name), name);
  }
  assert.equal(options.filter((o) => o === "הורים").length, 1, "one option where both forms are alike");
  await sel.selectOption("mc:m");
  let d = await h.waitData(app, (x) => x.students[0].staff[0].label === "מחנך");
  assert.equal(d.students[0].staff[0].role, "mc");
  assert.equal(await sel.inputValue(), "mc:m", "the masculine option stays chosen");
  await sel.selectOption("yz");
  d = await h.waitData(app, (x) => x.students[0].staff[0].role === "yz");
  assert.equal(d.students[0].staff[0].label, "יועצת");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
