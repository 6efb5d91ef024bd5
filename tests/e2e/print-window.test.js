// The print window in chromium: the page from /api/print lays the plan out,
// calls print once 500 ms after its script ran, closes 200 ms after
// "afterprint", and asks /alive every 5 s; without auto=1 it never prints.
// The page's timers run on Playwright's clock, so the timings are exact.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { App, readRecord, waitFor } = require("../server/lib/harness");
const { launch, shot } = require("./helpers/app");

const ROOT = process.env.PRAVIK_SOURCE_DIR || path.resolve(__dirname, "..", "..");
const plan = JSON.parse(fs.readFileSync(path.join(ROOT, "tests/fixtures/plans/full.json"), "utf8"));

// Counts print calls; like a real dialog, "afterprint" fires when print returns.
const STUB_PRINT = () => {
  window.__prints = 0;
  window.print = function () {
    window.__prints++;
    window.dispatchEvent(new Event("afterprint"));
  };
};

let app, browser, printURL;
test.before(async () => {
  app = await new App().start();
  browser = await launch();
  const r = await app.api("/api/print", { data: plan, parts: [] });
  assert.deepEqual(r.json, { ok: true });
  const rec = await waitFor(() => readRecord(app.browser.log).find((a) => a.some((x) => x.includes("/kit?"))));
  printURL = rec.find((a) => a.startsWith("--app=")).slice(6);
});
test.after(async () => {
  if (browser) await browser.close();
  if (app) await app.stop();
});

// The print window is a top-level window that scripts may close; here it is
// opened by a blank window, as a browser only lets a script close such a one.
async function openKit(url) {
  const ctx = await browser.newContext({ viewport: { width: 1000, height: 800 }, locale: "he-IL" });
  await ctx.addInitScript(STUB_PRINT);
  // Time stands still until the test moves it.
  await ctx.clock.install({ time: 0 });
  await ctx.clock.pauseAt(1000);
  const opener = await ctx.newPage();
  const [page] = await Promise.all([ctx.waitForEvent("page"), opener.evaluate((u) => { window.open(u); }, url)]);
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  let closed = false;
  page.on("close", () => (closed = true));
  await page.waitForLoadState("load");
  return { ctx, page, errors, isClosed: () => closed };
}

test("with auto=1 the window lays the plan out, prints once and closes after afterprint", async () => {
  assert.match(printURL, /\/kit\?auto=1&job=[0-9a-f]{20}$/);
  const { ctx, page, errors, isClosed } = await openKit(printURL);
  try {
    assert.equal(await page.title(), "תח״י - " + plan.student.name);
    assert.ok((await page.locator("#kitcss").textContent()).includes("@page"));
    assert.ok((await page.locator("body").innerText()).includes(plan.student.name));
    await shot(page, "print-window");

    await ctx.clock.runFor(499);
    assert.equal(await page.evaluate(() => window.__prints), 0, "not before 500 ms");
    await ctx.clock.runFor(1);
    assert.equal(await page.evaluate(() => window.__prints), 1);
    await ctx.clock.runFor(199);
    assert.equal(isClosed(), false, "not before 200 ms after afterprint");
    await ctx.clock.runFor(1).catch(() => {}); // the page goes away under the call
    await waitFor(() => isClosed(), 3000);
    assert.deepEqual(errors, []);
  } finally {
    await ctx.close();
  }
});

test("without auto=1 it never prints nor closes, and asks /alive every 5 s", async () => {
  const url = printURL.replace("auto=1&", "");
  const { ctx, page, errors, isClosed } = await openKit(url);
  try {
    assert.ok((await page.locator("body").innerText()).includes(plan.student.name));
    const alive = [];
    page.on("request", (r) => { if (new URL(r.url()).pathname === "/alive") alive.push(r.method()); });
    await ctx.clock.runFor(4999);
    assert.deepEqual(alive, []);
    const first = page.waitForRequest((r) => r.url().endsWith("/alive"));
    await ctx.clock.runFor(1);
    await first;
    await ctx.clock.runFor(10000);
    await waitFor(() => alive.length >= 3, 3000);
    assert.ok(alive.every((m) => m === "GET"));
    assert.equal(await page.evaluate(() => window.__prints), 0);
    assert.equal(isClosed(), false);
    assert.deepEqual(errors, []);
  } finally {
    await ctx.close();
  }
});
