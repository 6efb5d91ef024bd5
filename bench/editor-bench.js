// The editor at a full caseload: plans of 12 areas × 12 objectives × 8 staff,
// 1, 130 and 500 of them, each loaded by the real program into headless
// chromium. Prints, for each caseload and for the empty page (two new plans
// without areas), the time from navigation to the drawn plan list, from a
// click on a plan in the list to the next frame, and from a key to the next
// frame while typing in an objective and in the pupil's name. The list's time
// is also given from the arrival of the stored data (/api/state), which leaves
// out the transfer of the file.
//   node bench/editor-bench.js [caseloads, e.g. 1,130,500] [runs]
// Uses the built program (PRAVIK_BIN or build/*/src/pravik) and /usr/bin/chromium.
"use strict";
const path = require("path");
const h = require(path.join(__dirname, "..", "tests", "e2e", "helpers", "app.js"));
const { caseload } = require(path.join(__dirname, "..", "tests", "e2e", "helpers", "full-plans.js"));
const { Core } = require(path.join(__dirname, "..", "tests", "web", "load.js"));

const SIZES = (process.argv[2] || "1,130,500").split(",").map(Number);
const RUNS = Number(process.argv[3] || 5);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };

// Marks, in the page, when the list first shows its items and the frame after.
function watchList() {
  window.__bench = {};
  const mark = () => {
    const sl = document.getElementById("sl");
    if (!sl || !sl.firstChild || window.__bench.list) return false;
    window.__bench.listDom = performance.now();
    requestAnimationFrame(() => setTimeout(() => { window.__bench.list = performance.now(); }, 0));
    return true;
  };
  new MutationObserver((_, obs) => { if (mark()) obs.disconnect(); }).observe(document, { childList: true, subtree: true });
}

// In the page: clicks the list item at index i and waits for the next frame.
async function openPlan(page, i) {
  return page.evaluate(async (i) => {
    const b = document.querySelectorAll("#sl [data-s]")[i];
    const t0 = performance.now();
    b.click();
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return performance.now() - t0;
  }, i);
}

// Types n characters into the element and gives each one's time to the next frame.
async function keys(page, selector, n) {
  await page.evaluate((sel) => {
    window.__keys = [];
    const el = document.querySelector(sel);
    el.scrollIntoView({ block: "center" });
    el.focus();
    // Hebrew letters arrive as text input without key events: time from beforeinput.
    el.addEventListener("beforeinput", () => {
      const t0 = performance.now();
      requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - t0), 0));
    });
  }, selector);
  await page.waitForTimeout(300);
  await page.keyboard.type("אבגדהוזחטיכלמנסעפצקרשת".repeat(3).slice(0, n), { delay: 60 });
  await page.waitForTimeout(300);
  return page.evaluate(() => window.__keys);
}

async function measure(browser, app, doc) {
  app.writeData(doc);
  const lists = [], states = [], opens = [], objKeys = [], nameKeys = [];
  for (let r = 0; r < RUNS; r++) {
    const page = await h.openMain(browser, app, { beforeGoto: (p) => p.addInitScript(watchList) });
    await page.waitForFunction(() => window.__bench.list);
    lists.push(await page.evaluate(() => window.__bench.list));
    // When the stored data had arrived: the rest of the list's time is the page's own.
    states.push(await page.evaluate(() => {
      const e = performance.getEntriesByType("resource").find((r) => r.name.endsWith("/api/state"));
      return e ? e.responseEnd : NaN;
    }));
    // Let the opening plan finish whatever it draws after the first frame.
    await page.waitForTimeout(1500);
    const n = doc.students.length;
    for (let k = 1; k <= 3; k++) {
      opens.push(await openPlan(page, k % n));
      await page.waitForTimeout(1200);
    }
    if (r === 0) {
      const obj = await page.$("#areas [data-of=t]");
      objKeys.push(...(obj ? await keys(page, "#areas [data-of=t]", 20) : []));
      nameKeys.push(...await keys(page, "#fName", 20));
      // No save goes out while the next page loads the same data.
      await page.waitForTimeout(800);
    }
    await page.context().close();
  }
  return { list: median(lists), afterState: median(lists.map((l, i) => l - states[i])), open: median(opens), obj: median(objKeys), name: median(nameKeys),
    objMax: Math.max(...objKeys), nameMax: Math.max(...nameKeys) };
}

(async () => {
  const app = await h.startApp();
  app.accept();
  const browser = await h.launch();
  try {
    const empty = { v: 1, students: [Core.student({ name: "א" }), Core.student({ name: "ב" })], set: Core.settings({}) };
    const ref = await measure(browser, app, empty);
    const fmt = (x) => (Number.isFinite(x) ? x.toFixed(1).padStart(8) : "       –");
    const ratio = (x, y) => (Number.isFinite(x) && y > 0 ? (x / y).toFixed(1).padStart(6) + "×" : "      –");
    console.log(`medians in ms over ${RUNS} loads (3 openings each); keys: 20 keys, median (max)`);
    const row = (label, m) => console.log(label.padEnd(16) +
      " list" + fmt(m.list) + ratio(m.list, ref.list) + " (after the data" + fmt(m.afterState) + ")" +
      "   open" + fmt(m.open) + ratio(m.open, ref.open) +
      "   key in objective" + fmt(m.obj) + " (" + fmt(m.objMax).trim() + ")" + ratio(m.obj, ref.obj) +
      "   key in name" + fmt(m.name) + " (" + fmt(m.nameMax).trim() + ")" + ratio(m.name, ref.name));
    row("empty page", ref);
    for (const n of SIZES) {
      const m = await measure(browser, app, caseload(n));
      row(n + " full plan" + (n === 1 ? "" : "s"), m);
    }
  } finally {
    await browser.close();
    await app.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
