// The printed layouts in the real browser: plan text never becomes markup,
// the style sheets take effect, nothing runs past the page, and printing
// gives A4 pages in the right orientation with one page per integrative area.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");

const SRC = process.env.PRAVIK_SOURCE_DIR || path.join(__dirname, "..", "..");
const ART = process.env.PRAVIK_ARTIFACTS || path.join(SRC, "test-artifacts");
const R = require(path.join(SRC, "tools", "render-layouts.js"));
const NodeCore = require(path.join(SRC, "tests", "web", "load.js")).Core;
const { chromium } = require(path.join(SRC, "node_modules", "playwright-core"));

let browser, page;
test.before(async () => {
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
  page = await browser.newPage();
  page.on("dialog", (d) => d.dismiss());
});
test.after(async () => { if (browser) await browser.close(); });

async function show(input) {
  await page.setContent(R.kitPage(input), { waitUntil: "load" });
}

// Every text field of a plan and of the settings set to one value.
function filled(value) {
  const f = R.fixture("full");
  const st = f.student;
  for (const k of ["name", "grade", "school", "year", "from", "to", "date", "writer", "notes"]) st[k] = value;
  st.staff.forEach((m) => { m.label = value; m.name = value; });
  st.areas.forEach((a) => {
    a.raw = value; a.base = value; a.baseAuto = false; a.goal = value; a.goalAuto = false;
    a.objs.forEach((o) => { o.t = value; o.m = value; o.when = value; for (const id of ["s1", "s2", "s3"]) o.meth[id] = value; });
  });
  f.set.title = value;
  return f;
}

// The element tree of the body as tag and class names, attributes listed.
const skeleton = () => page.evaluate(() => {
  const walk = (el) => el.tagName + "." + el.className + "[" + [...el.attributes].map((a) => a.name).join(",") + "]" +
    "(" + [...el.children].map(walk).join(" ") + ")";
  return walk(document.body);
});

test("plan text that looks like markup stays text in both layouts", async () => {
  const X = "<img src=x onerror=alert(1)>\"'&";
  for (const tpl of ["std", "int"]) {
    const hostile = filled(X);
    hostile.set.tpl = tpl;
    await page.addInitScript(() => { window.alert = () => { window.__alerted = true; }; });
    await show(hostile);
    await page.waitForTimeout(200);
    const bad = await page.evaluate(() => ({
      alerted: !!window.__alerted,
      handlers: [...document.querySelectorAll("*")].filter((el) => [...el.attributes].some((a) => /^on/i.test(a.name))).length,
      xs: [...document.images].filter((i) => i.getAttribute("src") === "x").length,
      text: document.body.textContent
    }));
    assert.equal(bad.alerted, false, tpl);
    assert.equal(bad.handlers, 0, tpl);
    assert.equal(bad.xs, 0, tpl);
    assert.ok(bad.text.includes(X), tpl);
    // The same plan with harmless text gives exactly the same elements.
    const withMarkup = await skeleton();
    const calm = filled("טקסט");
    calm.set.tpl = tpl;
    await show(calm);
    assert.equal(withMarkup, await skeleton(), tpl);
  }
});

test("the style sheets take effect", async () => {
  const px = (mm) => (mm * 96) / 25.4;
  const px14 = px(14);
  const cases = [
    { tpl: "std", checks: [
      ["body", "direction", "rtl"], ["body", "font-size", "14px"], ["body", "background-color", "rgb(233, 237, 245)"],
      [".tt b", "font-size", (26 + 2 / 3).toFixed(4)], [".tt b", "color", "rgb(11, 29, 73)"],
      [".tt", "border-bottom-color", "rgb(200, 146, 46)"],
      [".det", "grid-template-columns", "4 equal"], [".sig", "grid-template-columns", "3 equal"],
      [".ar h2", "background-color", "rgb(11, 29, 73)"], [".ar h2", "color", "rgb(240, 192, 79)"], [".ar h2", "break-after", "avoid"],
      [".bx", "border-right-width", px(1.2).toFixed(4)], [".bx", "background-color", "rgb(255, 250, 240)"], [".bx", "break-inside", "avoid"],
      ["th", "background-color", "rgb(29, 58, 122)"], ["th", "color", "rgb(255, 255, 255)"], ["th", "font-size", "12px"],
      ["td.y", "background-color", "rgb(246, 248, 252)"], ["td.y", "font-weight", "600"],
      ["tr", "break-inside", "avoid"], ["thead", "display", "table-header-group"], [".sig", "break-inside", "avoid"],
      [".ft", "font-size", "10px"], [".ft img", "width", px(4).toFixed(4)]
    ] },
    { tpl: "int", checks: [
      ["body", "font-size", (13 + 1 / 3).toFixed(4)], ["body", "font-family", "Arial, \"Segoe UI\", sans-serif"],
      [".ih", "background-color", "rgb(250, 248, 243)"], [".ih b", "font-size", (25 + 1 / 3).toFixed(4)],
      [".ih b", "font-weight", "400"], [".ih b", "color", "rgb(31, 95, 139)"],
      [".ip + .ip", "break-before", "page"], [".it td", "border-top-color", "rgb(34, 34, 34)"], [".it td", "border-top-style", "solid"],
      [".it .k", "white-space", "nowrap"], [".it .k", "font-weight", "700"], [".im th", "vertical-align", "middle"],
      [".im td.y", "font-weight", "700"], [".im tr", "break-inside", "avoid"], [".im thead", "display", "table-header-group"],
      [".ib", "min-height", px(28).toFixed(4)], [".ib .bt", "color", "rgb(31, 95, 139)"]
    ] }
  ];
  for (const c of cases) {
    await show(R.withSet(R.fixture("full"), { tpl: c.tpl }, true));
    const got = await page.evaluate((checks) => checks.map(([sel, prop, want]) => {
      const el = document.querySelector(sel);
      if (!el) return "missing " + sel;
      const v = getComputedStyle(el).getPropertyValue(prop);
      if (/ equal$/.test(want)) {
        const cols = v.split(" ").map(parseFloat);
        return cols.length === parseInt(want, 10) && cols.every((x) => Math.abs(x - cols[0]) < 0.1) ? want : v;
      }
      // Lengths within a pixel: the browser rounds borders to whole device pixels.
      if (/^[\d.]+$/.test(want)) return Math.abs(parseFloat(v) - parseFloat(want)) < 1 ? want : v;
      return v;
    }), c.checks);
    assert.deepEqual(got, c.checks.map((x) => x[2]), c.tpl + ": " + JSON.stringify(c.checks.map((x, i) => x[0] + " " + x[1] + "=" + got[i])));
    if (c.tpl === "int") {
      // The signature cells are 14 mm tall at least; the name, signature and date lines may make them taller.
      const hs = await page.evaluate(() => [...document.querySelectorAll(".sg td")].map((td) => td.getBoundingClientRect().height));
      assert.ok(hs.length && hs.every((x) => x >= px14 - 0.5), JSON.stringify(hs));
    }
  }
});

test("nothing runs past the page, and printing gives the expected pages", async () => {
  fs.mkdirSync(ART, { recursive: true });
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "layout-e2e-"));
  const cases = [
    { name: "std-wide", input: R.withSet(R.fixture("full"), { tpl: "std" }, true), wide: true, pages: 2 },
    { name: "std-upright", input: R.withSet(R.fixture("full"), { tpl: "std" }, false), wide: false, pages: 2 },
    // One page per area and the closing page, landscape whatever wide says.
    { name: "int-mixed", input: R.withSet(R.fixture("mixed"), {}, false), wide: true, pages: 3 },
    { name: "int-full", input: R.withSet(R.fixture("full"), { tpl: "int" }, true), wide: true, pages: 4 },
    { name: "int-noareas", input: R.withSet(R.fixture("noareas"), { tpl: "int" }, true), wide: true, pages: 1 },
    // The official details filled in; the pages for the parents and for the staff (upright, one page a member).
    { name: "std-official", input: R.withSet(R.official(), { tpl: "std" }, false), wide: false, pages: 2 },
    { name: "int-official", input: R.withSet(R.official(), { tpl: "int", logo: R.fixture("mixed").set.logo }, true), wide: true, pages: 4 },
    { name: "std-parents", input: R.withSet(R.official(), { tpl: "std" }, true, "parents"), wide: false, pages: 2 },
    { name: "int-parents", input: R.withSet(R.official(), { tpl: "int", logo: R.fixture("mixed").set.logo }, true, "parents"), wide: false, pages: 1 },
    { name: "std-staff", input: R.withSet(R.official(), { tpl: "std" }, true, "staff"), wide: false, pages: 3 },
    { name: "int-staff", input: R.withSet(R.official(), { tpl: "int", logo: R.fixture("mixed").set.logo }, true, "staff"), wide: false, pages: 3 },
    { name: "std-staff-one", input: R.withSet(R.official(), { tpl: "std" }, true, "staff:s2"), wide: false, pages: 1 }
  ];
  try {
    for (const c of cases) {
      await page.setViewportSize({ width: 1300, height: 900 });
      await show(c.input);
      const over = await page.evaluate(() => {
        const out = [];
        for (const pg of document.querySelectorAll(".pg, .ip")) {
          // Nothing overlaps: the blocks of a page follow each other.
          let bottom = -1;
          for (const k of pg.children) {
            const r = k.getBoundingClientRect();
            if (r.top < bottom - 0.5) out.push("overlap " + k.tagName + "." + k.className);
            bottom = Math.max(bottom, r.bottom);
          }
          const box = pg.getBoundingClientRect();
          for (const el of pg.querySelectorAll("*")) {
            const r = el.getBoundingClientRect();
            if (r.width && (r.right > box.right + 0.5 || r.left < box.left - 0.5)) out.push(el.tagName + "." + el.className);
            if (el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflow !== "visible") out.push("clipped " + el.tagName);
          }
        }
        return out;
      });
      assert.deepEqual(over, [], c.name);
      await page.screenshot({ path: path.join(ART, "layout-" + c.name + ".png"), fullPage: true });
      const pdf = path.join(tmp, c.name + ".pdf");
      await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
      const info = execFileSync("pdfinfo", [pdf], { encoding: "utf8" });
      assert.equal(Number(/Pages:\s+(\d+)/.exec(info)[1]), c.pages, c.name);
      const size = /Page size:\s+([\d.]+) x ([\d.]+) pts \(A4\)/.exec(info);
      assert.ok(size, c.name + ": A4");
      assert.equal(Number(size[1]) > Number(size[2]), c.wide, c.name + ": orientation");
      // The printed text carries the credit line on every page.
      const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
      const pages = text.split("\f").filter((p) => p.trim());
      assert.equal(pages.length, c.pages, c.name);
      for (const p of pages) assert.ok(p.includes("Pravik") && p.includes("torvane.example"), c.name + " credit");
    }
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

// Text per printed page, without the direction marks pdftotext adds, blanks evened out.
function pdfPages(pdf) {
  return execFileSync("pdftotext", ["-enc", "UTF-8", pdf, "-"], { encoding: "utf8" }).split("\f").slice(0, -1)
    .map((p) => p.replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, " ").replace(/\s+/g, " "));
}
async function printed(input, name) {
  await show(input);
  const pdf = path.join(os.tmpdir(), "layout-faithful-" + process.pid + "-" + name + ".pdf");
  await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
  return pdf;
}

test("faithful pages in print: logo proportions, heading with its table, unbroken dates, page numbers, the PDF's title", async () => {
  // Logos of three shapes, drawn in the page, inside the integrative header box (16 x 40 mm at most).
  const logos = await page.evaluate(() => [[300, 60], [60, 300], [120, 90]].map(([w, h]) => {
    const c = document.createElement("canvas");
    c.width = w; c.height = h;
    c.getContext("2d").fillRect(0, 0, w, h);
    return c.toDataURL("image/png");
  }));
  for (const [i, logo] of logos.entries()) {
    for (const view of [undefined, "parents", "staff"]) {
      await show(R.withSet(R.fixture("full"), { tpl: "int", logo }, true, view));
      const ratios = await page.evaluate(() => [...document.querySelectorAll(".ih img")].map((im) => {
        const r = im.getBoundingClientRect();
        return [r.width / r.height, im.naturalWidth / im.naturalHeight, r.width, r.height];
      }));
      assert.ok(ratios.length > 0, "logo " + i);
      for (const [shown, own, w, h] of ratios) {
        assert.ok(Math.abs(shown / own - 1) < 0.01, `logo ${i} ${view}: shown ${shown} against ${own}`);
        assert.ok(w <= (40 * 96) / 25.4 + 0.5 && h <= (16 * 96) / 25.4 + 0.5, `logo ${i} inside its box`);
      }
    }
  }

  // The second area's heading moves down the page one objective at a time: wherever
  // it falls, it is printed on the page of its table's first row.
  for (const wide of [true, false]) {
    for (let n = 1; n <= 12; n++) {
      const pages = pdfPages(await printed(R.withSet(R.longFirst(n), { tpl: "std" }, wide), "sweep"));
      const head = pages.findIndex((p) => p.includes("מושגי יסוד ופעולות"));
      const row = pages.findIndex((p) => p.includes("ראשוןבשני"));
      assert.ok(head >= 0 && head === row, `wide=${wide}, ${n} objectives: heading on page ${head + 1}, first row on ${row + 1}`);
    }
  }

  // In the integrative form the information table (baseline, goal) grows line by line:
  // its end is printed on the page of the objectives table's first row.
  for (let n = 10; n <= 60; n += 2) {
    const pages = pdfPages(await printed(R.withSet(R.longBase(n), { tpl: "int" }, true), "int-sweep"));
    const goal = pages.findIndex((p) => p.includes("בשטף ובדיוק"));
    const row = pages.findIndex((p) => p.includes("ראשוןבראשון"));
    assert.ok(goal >= 0 && goal === row, `integrative, ${n} baseline lines: goal on page ${goal + 1}, first row on ${row + 1}`);
  }

  const cases = [
    { name: "std-wide", input: R.withSet(R.dated(), { tpl: "std" }, true) },
    { name: "std-upright", input: R.withSet(R.dated(), { tpl: "std" }, false) },
    { name: "int", input: R.withSet(R.dated(), { tpl: "int" }, true) },
    { name: "std-parents", input: R.withSet(R.dated(), { tpl: "std" }, true, "parents") },
    { name: "int-staff", input: R.withSet(R.dated(), { tpl: "int" }, true, "staff") },
    { name: "std-staff-one", input: R.withSet(R.dated(), { tpl: "std" }, true, "staff:s2") }
  ];
  for (const c of cases) {
    await show(c.input);
    // Every date stands on one line: all its boxes share one top.
    const broken = await page.evaluate(() => {
      const out = [];
      const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      let n = 0;
      for (let t = walk.nextNode(); t; t = walk.nextNode()) {
        for (const m of t.data.matchAll(/\d{1,2}\.\d{1,2}\.\d{4}/g)) {
          const r = document.createRange();
          r.setStart(t, m.index);
          r.setEnd(t, m.index + m[0].length);
          const tops = new Set([...r.getClientRects()].map((x) => Math.round(x.top)));
          n++;
          if (tops.size !== 1) out.push(m[0]);
        }
      }
      return { n, out };
    });
    assert.ok(broken.n >= 3, c.name + ": dates to look at");
    assert.deepEqual(broken.out, [], c.name + ": broken dates");
    const pdf = await printed(c.input, c.name);
    const total = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [pdf], { encoding: "utf8" }))[1]);
    const pages = pdfPages(pdf);
    assert.equal(pages.length, total, c.name);
    pages.forEach((p, i) => {
      assert.ok(p.includes("עמוד " + (i + 1) + " מתוך " + total), `${c.name}: page ${i + 1} says ${p.slice(-160)}`);
      assert.ok(p.includes("Pravik") && p.includes("torvane.example"), c.name + ": the credit beside the number");
    });
    // The browser takes the PDF's title from the page's title.
    const title = await page.title();
    assert.equal(title, NodeCore.kitParts(c.input).title, c.name);
    assert.match(execFileSync("pdfinfo", [pdf], { encoding: "utf8" }), new RegExp("^Title:\\s+" + title.replace(/[()]/g, "\\$&") + "$", "m"), c.name);
    assert.ok(title.endsWith("נועה לוי"), c.name + ": " + title);
  }
});
