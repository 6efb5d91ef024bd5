// The page frame in the real program: first-run terms, dialogs and their
// focus rules, the message strip, and the messages of Base.api.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./helpers/app.js");

let app, browser;
before(async () => { app = await h.startApp(); browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); if (app) await app.stop(); });

const focused = (page) => page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.textContent));

test("first-run terms: the only way on is the box and the start button; accepted once, never shown again", async () => {
  const page = await h.openMain(browser, app, { accept: false });
  const about = page.locator("#about");
  await about.waitFor({ state: "visible" });
  assert.equal(await page.locator("#aboutX").isVisible(), false, "no close button in first-run mode");
  assert.equal(await page.locator("#firstRun").isVisible(), true);
  assert.equal(await page.isDisabled("#startBtn"), true);
  await page.waitForTimeout(60);
  assert.equal(await focused(page), "agree", "the terms begin at the agreement box");

  // Escape hides a showing message but leaves the terms; a click outside does nothing.
  await page.evaluate(() => Base.toast("הודעה"));
  await page.keyboard.press("Escape");
  assert.equal(await about.isVisible(), true);
  assert.equal(await page.locator("#toast").isVisible(), false);
  await page.mouse.click(8, 450);
  assert.equal(await about.isVisible(), true);

  await page.check("#agree");
  assert.equal(await page.isDisabled("#startBtn"), false);
  await page.uncheck("#agree");
  assert.equal(await page.isDisabled("#startBtn"), true);
  await page.check("#agree");
  await page.click("#startBtn");
  await about.waitFor({ state: "hidden" });
  // With no plans, accepting lands the user in a fresh plan.
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === "fName");
  await h.waitData(app, (d) => d.students.length === 1);

  await page.reload();
  await page.waitForFunction(() => Editor.arrived());
  await page.waitForTimeout(200);
  assert.equal(await about.isVisible(), false, "terms are not shown after acceptance");

  // In normal mode the about dialog closes by Escape and by its button, not by a click outside.
  await page.click("#aboutBtn");
  await about.waitFor({ state: "visible" });
  assert.equal(await page.locator("#aboutX").isVisible(), true);
  assert.equal(await page.locator("#firstRun").isVisible(), false);
  await page.mouse.click(8, 450);
  assert.equal(await about.isVisible(), true);
  const v = await h.axe(page, "about dialog");
  assert.deepEqual(v, []);
  await page.keyboard.press("Escape");
  assert.equal(await about.isVisible(), false);
  assert.equal(await focused(page), "aboutBtn", "focus goes back to the opener");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("confirmation: focus on the confirm button, Escape closes only the top dialog, focus returns", async () => {
  const page = await h.openMain(browser, app);
  await page.click("#addArea");
  await page.locator("#domDlg").waitFor({ state: "visible" });
  await page.waitForTimeout(60);
  const inPicker = await focused(page);
  assert.notEqual(inPicker, "addArea");
  let ran = 0;
  await page.exposeFunction("ranYes", () => { ran++; });
  await page.evaluate(() => Base.ask("כותרת <b>לא</b>", "טקסט <i>פשוט</i>", () => window.ranYes()));
  await page.waitForTimeout(60);
  assert.equal(await focused(page), "askYes", "the round close button is skipped");
  assert.equal(await page.textContent("#askYes"), "כן");
  assert.equal(await page.textContent("#askTitle"), "כותרת <b>לא</b>", "titles are plain text");
  const v = await h.axe(page, "confirmation");
  assert.deepEqual(v, []);
  await page.keyboard.press("Escape");
  assert.equal(await page.locator("#askDlg").isVisible(), false);
  assert.equal(await page.locator("#domDlg").isVisible(), true);
  assert.equal(await focused(page), inPicker);
  assert.equal(ran, 0);

  // Cancel button, click outside: nothing runs. Yes: runs once, with its own label.
  await page.evaluate(() => Base.ask("א", "ב", "מחיקה", () => window.ranYes()));
  await page.click("#askDlg .foot [data-close]");
  await page.evaluate(() => Base.ask("א", "ב", "מחיקה", () => window.ranYes()));
  await page.mouse.click(5, 5);
  assert.equal(await page.locator("#askDlg").isVisible(), false);
  assert.equal(ran, 0);
  await page.evaluate(() => Base.ask("א", "ב", "מחיקה", () => window.ranYes()));
  assert.equal(await page.textContent("#askYes"), "מחיקה");
  await page.click("#askYes");
  assert.equal(ran, 1);

  await page.keyboard.press("Escape");
  assert.equal(await page.locator("#domDlg").isVisible(), false);
  assert.equal(await focused(page), "addArea");
  await page.context().close();
});

test("message strip: a new message replaces the old one and its buttons; buttons hide it and run", async () => {
  const page = await h.openMain(browser, app);
  await page.evaluate(() => { window.hit = 0; Base.toast("ראשונה", [{ label: "לחצו", run: () => { window.hit++; } }], true); });
  assert.equal(await page.locator("#toast").getAttribute("class"), "bad");
  assert.equal(await page.locator("#toastBtns button").count(), 1);
  await page.evaluate(() => Base.toast("שנייה"));
  assert.equal(await page.textContent("#toastText"), "שנייה");
  assert.equal(await page.locator("#toastBtns button").count(), 0);
  assert.equal(await page.locator("#toast").getAttribute("class"), "");
  await page.evaluate(() => Base.toast("שלישית", [{ label: "לחצו", run: () => { window.hit++; } }]));
  await page.click("#toastBtns button");
  assert.equal(await page.locator("#toast").isVisible(), false);
  assert.equal(await page.evaluate(() => window.hit), 1);
  await page.evaluate(() => Base.busy("שומרים..."));
  assert.equal(await page.textContent("#busyText"), "שומרים...");
  assert.equal(await page.locator("#busy").isVisible(), true);
  await page.evaluate(() => Base.busy(""));
  assert.equal(await page.locator("#busy").isVisible(), false);
  await page.context().close();
});

test("Base.api: the server's error, a refused token, a stopped server; outside links go to /api/link", async () => {
  const page = await h.openMain(browser, app);
  const call = (expr) => page.evaluate((e) => eval(e).then((v) => ({ ok: v }), (err) => ({ err: err.message, status: err.status })), expr);
  // A refusal carries its status beside the message.
  assert.deepEqual(await call('Base.api("/api/backupread", { day: "1999-01-01" })'), { err: "לא נמצא", status: 400 });
  assert.deepEqual(await call('Base.api("/api/ping")'), { ok: { ok: true } });
  assert.deepEqual(await call('(function(){ var t = TOKEN; TOKEN = "0".repeat(48); var p = Base.api("/api/state"); TOKEN = t; return p; })()'),
    { err: "משהו לא הצליח. נסו שוב.", status: 403 });
  // A click on an outside link goes to the user's browser, not into the window.
  const [req] = await Promise.all([page.waitForRequest((r) => r.url().endsWith("/api/link")), page.click("#sig a")]);
  assert.match(JSON.parse(req.postData()).url, /^https:\/\//);
  assert.equal(page.url(), app.url);
  // A failed save says so once while it fails, the server's own answer not
  // twice, and says when it got through after all.
  const KEPT = " השינוי לא אבד: ננסה לשמור שוב לבד.";
  await page.route("**/api/plan", (r) => r.fulfill({ status: 400, contentType: "application/json",
    body: JSON.stringify({ error: "השמירה לא הצליחה" }) }));
  await page.fill("#fName", "שם");
  await page.waitForFunction((t) => document.getElementById("toastText").textContent === t, "השמירה לא הצליחה." + KEPT, { timeout: 3000 });
  assert.equal(await page.isVisible("#toast.bad"), true);
  await page.unroute("**/api/plan");
  await page.waitForFunction(() => document.getElementById("toastText").textContent === "השינויים נשמרו.", null, { timeout: 5000 });
  await app.stop();
  assert.deepEqual(await call('Base.api("/api/state")'), { err: "התוכנה לא עונה. אולי היא נסגרה? פתחו אותה שוב.", status: 0 });
  // A save that cannot reach the server says so in the error style.
  await page.fill("#fName", "שם אחר");
  await page.locator("#toast.bad").waitFor({ state: "visible", timeout: 3000 });
  assert.equal(await page.textContent("#toastText"), "השמירה לא הצליחה: התוכנה לא עונה. אולי היא נסגרה? פתחו אותה שוב." + KEPT);
  await page.context().close();
});
