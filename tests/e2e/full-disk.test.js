// The configuration folder fills up under a running copy while the teacher
// types (a small tmpfs, really full): the old data.json stays whole, the
// window says "השמירה לא הצליחה" once however long the disk stays full, keeps
// the change and saves it by itself when space returns. A window closed while
// the disk is full reports the lost change at the next open and brings it back.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const h = require("./helpers/app.js");

const FAILED = /^השמירה לא הצליחה/;

function fill(dir) {
  const fd = fs.openSync(path.join(dir, "filler"), "w");
  const chunk = Buffer.alloc(65536, 1);
  try { for (;;) fs.writeSync(fd, chunk); } catch (e) { assert.equal(e.code, "ENOSPC"); } finally { fs.closeSync(fd); }
  // The last few blocks too.
  const fd2 = fs.openSync(path.join(dir, "filler2"), "w");
  try { for (;;) fs.writeSync(fd2, Buffer.alloc(512, 1)); } catch (e) { assert.equal(e.code, "ENOSPC"); } finally { fs.closeSync(fd2); }
}
function free(dir) {
  fs.rmSync(path.join(dir, "filler"), { force: true });
  fs.rmSync(path.join(dir, "filler2"), { force: true });
}

// Counts every time the message strip shows a text matching re.
async function countToasts(page) {
  await page.evaluate(() => {
    window.__toasts = [];
    new MutationObserver(() => window.__toasts.push(document.getElementById("toastText").textContent))
      .observe(document.getElementById("toastText"), { childList: true, characterData: true, subtree: true });
  });
}
const toasts = (page) => page.evaluate(() => window.__toasts.slice());

test("a full disk under a running copy: old data intact, one message, the change saved when space returns", {
  skip: process.getuid() !== 0 && "needs root to mount a small tmpfs" }, async (t) => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-e2e-full-"));
  const cfg = path.join(home, ".config");
  fs.mkdirSync(cfg, { recursive: true });
  execFileSync("mount", ["-t", "tmpfs", "-o", "size=2m", "tmpfs", cfg]);
  const browser = await h.launch();
  const app = await h.startApp({ home });
  t.after(async () => {
    await browser.close();
    await app.stop();
    try { execFileSync("umount", [cfg]); } catch (e) { /* already gone */ }
  });
  app.accept();
  const page = await h.openMain(browser, app);
  await page.click("#newBtn");
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === "fName");
  await page.fill("#fName", "יעל");
  await h.waitData(app, (d) => d.students[0] && d.students[0].name === "יעל");
  await page.waitForTimeout(300);
  const old = fs.readFileSync(app.dataPath);

  await countToasts(page);
  fill(cfg);
  await page.locator("#fName").pressSequentially(" ברק", { delay: 60 });
  // Nine seconds of a full disk: several retries, more typing, one message.
  await page.waitForTimeout(3000);
  await page.selectOption("#fGrade", "ו׳");
  await page.waitForTimeout(6000);
  const failedShown = (await toasts(page)).filter((x) => FAILED.test(x));
  assert.equal(failedShown.length, 1, "shown once: " + JSON.stringify(await toasts(page)));
  assert.ok(fs.readFileSync(app.dataPath).equals(old), "the old data.json is whole");
  assert.equal(JSON.parse(old).students[0].name, "יעל");

  free(cfg);
  const d = await h.waitData(app, (x) => x.students[0].name === "יעל ברק" && x.students[0].grade === "ו׳", 40000);
  assert.equal(d.students.length, 1);
  await page.waitForFunction(() => document.getElementById("toastText").textContent === "השינויים נשמרו.");

  // Closed while the disk is full: the next window reports it and brings it back.
  fill(cfg);
  await page.selectOption("#fGrade", "ז׳");
  // and a phrase kept in her bank
  await page.evaluate(() => Editor.setBank(Core.bank.add(Editor.bank(), { k: "str", d: "", t: "[עוזר|עוזרת] לחברים" }).bank));
  await page.waitForTimeout(200);
  const ctx = page.context();
  await page.close({ runBeforeUnload: true });
  await h.sleep(500);
  free(cfg);
  assert.equal(app.readData().students[0].grade, "ו׳", "the change did not reach the disk");
  const again = await ctx.newPage();
  again.errors = [];
  again.on("pageerror", (e) => again.errors.push(String(e)));
  await again.goto(app.url);
  await again.locator("#askDlg").waitFor();
  assert.equal(await again.textContent("#askTitle"), "שינויים שלא נשמרו");
  assert.match(await again.textContent("#askText"), /^כשהחלון נסגר ב-\d\d\.\d\d\.\d{4} בשעה \d\d:\d\d, השינויים בתוכנית אחת לא הגיעו לדיסק: יעל ברק, וניסוח אחד שנשמר במאגר שלך לא הגיע לדיסק\./);
  await again.click("#askYes");
  const back = await h.waitData(app, (x) => x.students.some((s) => s.grade === "ז׳"));
  assert.deepEqual(back.bank.items.map((e) => e.t), ["[עוזר|עוזרת] לחברים"]);
  assert.equal(back.students.length, 1, "brought back in place: nothing changed the stored data meanwhile");
  assert.deepEqual(again.errors, []);
});
