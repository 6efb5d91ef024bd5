// The update check and the news bar in the real program, with a local
// stand-in for the maker's site: the quiet check at start, the visible check
// in the about dialog, and the bar with its buttons and dismissals.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const h = require("./helpers/app.js");
const { Site, reply } = require("../server/lib/news-site.js");

const NEWER = { version: "1.2.0", url: "https://dl.example/pravik", notes: "תיקוני הדפסה" };
const SAME = { version: "1.1.1", url: "https://dl.example/pravik" };

// Addresses the program hands to the desktop land in this log.
const fakeBin = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-news-bin-"));
const opened = path.join(fakeBin, "opened.log");
fs.writeFileSync(path.join(fakeBin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
process.env.PATH = `${fakeBin}:${process.env.PATH}`;
const openedList = () => (fs.existsSync(opened) ? fs.readFileSync(opened, "utf8").split("\n").filter(Boolean) : []);

let browser;
const running = [];
before(async () => { browser = await h.launch(); });
after(async () => {
  if (browser) await browser.close();
  for (const r of running) { await r.app.stop(); await r.site.stop(); fs.rmSync(r.app.home, { recursive: true, force: true }); }
  fs.rmSync(fakeBin, { recursive: true, force: true });
});

// A site with these files and the program pointed at it, terms accepted.
async function start(files, opts = {}) {
  const site = opts.site || (await new Site(files).start());
  process.env.PRAVIK_SITE = site.url;
  const app = await h.startApp(opts.home ? { home: opts.home } : {});
  if (!opts.home) app.accept();
  const r = { site, app };
  running.push(r);
  return r;
}

// The main window, with the times of its /api/state answer and its /api/news requests.
async function open(app, routes) {
  const ctx = await browser.newContext({ viewport: { width: 1400, height: 900 }, locale: "he-IL", reducedMotion: "reduce", colorScheme: "dark" });
  const page = await ctx.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(String(e)));
  page.newsCalls = 0;
  page.on("request", (q) => { if (q.url().endsWith("/api/news")) page.newsCalls++; });
  page.on("response", (r) => { if (r.url().endsWith("/api/state")) page.stateAt = Date.now(); });
  if (routes) await routes(page);
  await page.goto(app.url);
  await page.waitForFunction(() => typeof Editor !== "undefined" && Editor.arrived());
  return page;
}

const quietDone = (page) => page.waitForResponse((r) => r.url().endsWith("/api/news"), { timeout: 8000 });

async function waitOpened(url) {
  for (let i = 0; i < 100; i++) {
    if (openedList().includes(url)) return;
    await h.sleep(50);
  }
  assert.fail(`${url} was not opened; opened: ${openedList().join(", ")}`);
}

test("quiet check: a newer version shows the strip with its download button, 1.5 s after the state", async () => {
  const { site, app } = await start({ version: NEWER });
  const page = await open(app);
  const toast = page.locator("#toast");
  await toast.waitFor({ state: "visible", timeout: 8000 });
  assert.equal(await page.textContent("#toastText"), "יש גרסה חדשה של התוכנה (1.2.0). העבודות השמורות יישארו.");
  const btns = page.locator("#toastBtns button");
  assert.deepEqual(await btns.allTextContents(), ["⬇ להורדה"]);
  const asked = site.requests[0].at - page.stateAt;
  assert.ok(asked >= 1400, `the site was asked ${asked} ms after the state`);
  assert.equal(await page.locator("#news").isVisible(), false, "no announcements, no bar");
  await h.shot(page, "news-quiet-newer");
  await btns.first().click();
  await waitOpened("https://dl.example/pravik");
  assert.equal(await toast.isVisible(), false);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("quiet check: a failed check or a server that does not answer shows nothing", async () => {
  const { site, app } = await start({ version: reply({ status: 500, body: "" }), ads: reply({ status: 500, body: "" }) });
  let page = await open(app);
  const n = await (await quietDone(page)).json();
  assert.equal(n.error, true);
  await page.waitForTimeout(400);
  assert.equal(await page.locator("#toast").isVisible(), false);
  assert.equal(await page.locator("#news").isVisible(), false);
  assert.equal(site.versions, 1);
  await page.context().close();

  let aborted = 0;
  page = await open(app, (p) => p.route("**/api/news", (r) => { aborted++; return r.abort(); }));
  await page.waitForTimeout(2300);
  assert.equal(aborted, 1);
  assert.equal(await page.locator("#toast").isVisible(), false);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("visible check: the about dialog reports each result", async () => {
  const line = "#updText";

  // Newer, with notes and the gold download button; from the header's button.
  let { site, app } = await start({ version: NEWER });
  let page = await open(app);
  await quietDone(page);
  await page.click("#updTop");
  await page.locator("#about").waitFor({ state: "visible" });
  await page.waitForFunction(() => document.getElementById("updText").querySelector("button"));
  assert.equal(await page.evaluate(() => document.getElementById("updText").firstChild.textContent), "יש גרסה חדשה: 1.2.0. תיקוני הדפסה");
  assert.equal(await page.locator(`${line} br`).count(), 1);
  const get = page.locator(`${line} button`);
  assert.equal(await get.textContent(), "⬇ להורדת הגרסה החדשה");
  assert.equal(await get.evaluate((b) => b.classList.contains("gold")), true);
  await h.shot(page, "news-about-newer");
  await get.click();
  await waitOpened("https://dl.example/pravik");
  assert.equal(site.versions, 1, "the visible check within 30 minutes is answered from the cache");
  await page.context().close();

  // Up to date; from the about dialog's own button.
  ({ site, app } = await start({ version: SAME }));
  page = await open(app);
  await quietDone(page);
  await page.click("#aboutBtn");
  await page.click("#updBtn");
  await page.waitForFunction(() => document.getElementById("updText").textContent !== "בודקים...");
  assert.equal(await page.textContent(line), "יש לכם את הגרסה החדשה ביותר.");
  assert.equal(await page.locator(`${line} button`).count(), 0);
  await page.context().close();

  // The site failed.
  ({ site, app } = await start({ version: reply({ status: 404, body: "" }) }));
  page = await open(app);
  await quietDone(page);
  await page.click("#aboutBtn");
  await page.click("#updBtn");
  await page.waitForFunction(() => document.getElementById("updText").textContent !== "בודקים...");
  assert.equal(await page.textContent(line), "לא הצלחנו לבדוק עכשיו. אולי אין חיבור לאינטרנט.");

  // The program itself did not answer: "checking" first, then the short message.
  let release;
  const held = new Promise((r) => (release = r));
  await page.route("**/api/news", async (r) => { await held; await r.abort(); });
  await page.click("#updBtn");
  await page.waitForFunction(() => document.getElementById("updText").textContent === "בודקים...");
  assert.equal(await page.locator(line).isVisible(), true);
  release();
  await page.waitForFunction(() => document.getElementById("updText").textContent !== "בודקים...");
  assert.equal(await page.textContent(line), "לא הצלחנו לבדוק עכשיו.");
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("news bar: the first announcement, its link, × shows the next at once; a dismissal outlasts a restart", async () => {
  const ads = { ads: [
    { id: "a1", title: "<i>חדש</i>", body: "גרסה עם ייצוא ל-Word", link: "https://torvane.example/new", linkText: "לקריאה" },
    { id: 7, text: "הודעה שנייה" },
  ] };
  const first = await start({ version: SAME, ads });
  let page = await open(first.app);
  const bar = page.locator("#news");
  await bar.waitFor({ state: "visible", timeout: 8000 });

  // Built of plain text: the title's markup stays text.
  assert.equal(await bar.getAttribute("role"), "status");
  assert.equal(await bar.locator(".ic").textContent(), "📣");
  assert.equal(await bar.locator("p b").textContent(), "<i>חדש</i>");
  assert.equal(await bar.locator("p i").count(), 0);
  assert.equal(await bar.locator("p").textContent(), "<i>חדש</i> גרסה עם ייצוא ל-Word");
  const buttons = bar.locator("button");
  assert.deepEqual(await buttons.allTextContents(), ["לקריאה", "×"]);
  assert.equal(await buttons.last().getAttribute("aria-label"), "סגירת ההודעה");

  // The bar's look.
  const look = await page.evaluate(() => {
    const bar = document.getElementById("news"), cs = getComputedStyle(bar);
    const head = document.querySelector("header.top").getBoundingClientRect();
    const btn = getComputedStyle(bar.querySelector("button"));
    const p = getComputedStyle(bar.querySelector("p"));
    return {
      display: cs.display, align: cs.alignItems, gap: cs.columnGap, maxWidth: cs.maxWidth, radius: cs.borderTopLeftRadius,
      padding: [cs.paddingTop, cs.paddingRight, cs.paddingBottom, cs.paddingLeft].join(" "),
      below: Math.round(bar.getBoundingClientRect().top - head.bottom), marginBottom: cs.marginBottom,
      border: cs.borderTopWidth + " " + cs.borderTopStyle, image: cs.backgroundImage,
      bold: getComputedStyle(bar.querySelector("p b")).color, pSize: p.fontSize, pGrow: p.flexGrow, pShrink: p.flexShrink,
      btnH: btn.minHeight, btnPad: [btn.paddingTop, btn.paddingRight].join(" "), btnSize: btn.fontSize, gold: bar.querySelector("button").classList.contains("gold"),
    };
  });
  assert.deepEqual(look, {
    display: "flex", align: "center", gap: "12px", maxWidth: "1360px", radius: "16px",
    padding: "10px 12px 10px 18px", below: 12, marginBottom: "0px", border: "1px solid",
    image: "linear-gradient(to right, rgba(240, 192, 79, 0.16), rgba(240, 192, 79, 0.06))",
    bold: "rgb(251, 231, 174)", pSize: "15px", pGrow: "1", pShrink: "1",
    btnH: "38px", btnPad: "4px 16px", btnSize: "14px", gold: true,
  });
  await h.shot(page, "news-bar");
  await page.emulateMedia({ media: "print" });
  assert.equal(await bar.isVisible(), false, "the bar is not printed");
  await page.emulateMedia({ media: "screen" });

  await buttons.first().click();
  await waitOpened("https://torvane.example/new");

  // × : the next one at once, from what the page already holds.
  const seen = page.waitForRequest((q) => q.url().endsWith("/api/adseen"));
  await page.click("#news button.x");
  assert.equal(await bar.locator("p").textContent(), "הודעה שנייה");
  assert.deepEqual(await bar.locator("button").allTextContents(), ["×"]);
  assert.deepEqual(JSON.parse((await seen).postData()), { id: "a1" });
  assert.equal(page.newsCalls, 1);
  assert.equal(first.site.adsCount, 1);
  const prefs = path.join(first.app.cfgDir, "prefs.json");
  for (let i = 0; i < 50 && !fs.readFileSync(prefs, "utf8").includes("a1"); i++) await h.sleep(50);
  assert.deepEqual(JSON.parse(fs.readFileSync(prefs, "utf8")).seen, { a1: true });
  assert.deepEqual(page.errors, []);
  await page.context().close();

  // After a restart the dismissed one stays away; the last × hides the bar.
  await first.app.stop();
  const again = await start(null, { home: first.app.home, site: first.site });
  page = await open(again.app);
  await quietDone(page);
  const bar2 = page.locator("#news");
  await bar2.waitFor({ state: "visible" });
  assert.equal(await bar2.locator("p").textContent(), "הודעה שנייה");
  assert.equal(first.site.adsCount, 2, "the new process asked the site again");
  await page.click("#news button.x");
  assert.equal(await bar2.isVisible(), false);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
