#!/usr/bin/env node
// Renders the printed layouts of the sample plans so they can be looked at:
// each layout is laid out by kitParts in headless Chromium (the way the print
// page does it), printed to PDF and turned into PNG pages with pdftoppm. When
// the Word writer tool is built, the Word model of the same plans goes
// through it and LibreOffice into PNG pages as well.
//
//   node tools/render-layouts.js [output folder]
//
// Output folder: the argument, else $PRAVIK_ARTIFACTS/layouts, else
// build/layout/render. Word writer: $PRAVIK_DOCX, else the first
// build/*/src/docx/pravik-docx found.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");

const ROOT = path.join(__dirname, "..");
const WEB = path.join(ROOT, "web");
const FIX = path.join(ROOT, "tests", "fixtures", "plans");
const SITE_HOST = "torvane.example";

// The core script as the program serves it: its files joined in build order,
// with the start-up and page-assembly texts filled in.
function coreScript() {
  const text = require(path.join(ROOT, "tests", "web", "load.js")).bundleText("core.js");
  const logo = "data:image/png;base64," + fs.readFileSync(path.join(WEB, "logo.png")).toString("base64");
  return text.split("__SITEHOST__").join(SITE_HOST).split("__LOGO__").join(logo);
}

// A page that lays out one input the way the print page does.
function kitPage(input) {
  const data = JSON.stringify(input).replace(/</g, "\\u003c");
  return '<!DOCTYPE html><html lang="he" dir="rtl"><head><meta charset="utf-8"><style id="kitcss"></style>' +
    "<script>" + coreScript().replace(/<\/script/gi, "<\\/script") + "</script></head><body><script>" +
    "var P = Core.kitParts(Core.unpack(" + data + "));" +
    'document.title = P.title; document.getElementById("kitcss").textContent = P.css; document.body.innerHTML = P.body;' +
    "</script></body></html>";
}

function fixture(name) {
  return JSON.parse(fs.readFileSync(path.join(FIX, name + ".json"), "utf8"));
}

function withSet(f, set, wide, view) {
  const input = { student: f.student, wide: wide === undefined ? f.wide : wide, set: Object.assign({}, f.set, set) };
  if (view) input.view = view;
  return input;
}

// The full plan with a date in every objective's time of assessment and in
// its first measure: dates in the narrowest columns of both templates.
function dated() {
  const f = official();
  f.student.areas.forEach((a) => a.objs.forEach((o, i) => {
    o.when = "20.06.2027";
    if (!i) o.m = "עד 15.01.2027";
  }));
  return f;
}

// The full plan with n objectives in its first area: moves the second area's
// heading down the page, one objective at a time.
function longFirst(n) {
  const f = fixture("full");
  const a0 = f.student.areas[0], o0 = a0.objs[0];
  a0.objs = Array.from({ length: n }, (_, i) => Object.assign({}, o0, { id: "x" + i, t: "יעד מספר " + (i + 1) + " בתחום הראשון" }));
  f.student.areas[1].objs[0].t = "ראשוןבשני לשלוף עובדות חיבור וחיסור";
  return f;
}

// The full plan whose first area has a baseline of n lines: moves the end of
// the integrative information table down its page.
function longBase(n) {
  const f = fixture("full");
  const a0 = f.student.areas[0];
  a0.baseAuto = false;
  a0.base = Array.from({ length: n }, (_, i) => "משפט ארוך מספר " + (i + 1) + " על מצב הקריאה של נועה היום.").join("\n");
  a0.objs[0].t = "ראשוןבראשון " + a0.objs[0].t;
  return f;
}

// The full plan with every official detail filled in and the closing notes written.
function official() {
  const f = fixture("full");
  Object.assign(f.student, {
    idn: "123456782", birth: "2016-03-09", cmK: "place", cmDate: "2025-06-12",
    cmDec: "שילוב בכיתה רגילה עם תמיכה של מורה להוראה מתקנת", hours: "6", meetDate: "2025-10-20",
    meetWho: "מירב כהן, רונית, ההורים", nextDate: "2026-01-14",
    cNotes: "בינואר הוחלט להוסיף שעת תרגול בשבוע.", cRecs: "להמשיך את התוכנית בשנה הבאה."
  });
  return f;
}

const VARIANTS = [
  { name: "std-wide", input: () => withSet(fixture("full"), { tpl: "std" }, true) },
  { name: "std-upright", input: () => withSet(fixture("full"), { tpl: "std" }, false) },
  { name: "int-full", input: () => withSet(fixture("full"), { tpl: "int", logo: fixture("mixed").set.logo }) },
  { name: "int-mixed", input: () => withSet(fixture("mixed"), {}) },
  { name: "std-official", input: () => withSet(official(), { tpl: "std" }, false) },
  { name: "int-official", input: () => withSet(official(), { tpl: "int", logo: fixture("mixed").set.logo }) },
  { name: "std-parents", input: () => withSet(official(), { tpl: "std" }, true, "parents") },
  { name: "int-parents", input: () => withSet(official(), { tpl: "int", logo: fixture("mixed").set.logo }, true, "parents") },
  { name: "std-staff", input: () => withSet(official(), { tpl: "std" }, true, "staff") },
  { name: "int-staff", input: () => withSet(official(), { tpl: "int", logo: fixture("mixed").set.logo }, true, "staff:s2") }
];

function findDocxTool() {
  if (process.env.PRAVIK_DOCX) return process.env.PRAVIK_DOCX;
  const build = path.join(ROOT, "build");
  if (!fs.existsSync(build)) return null;
  for (const d of fs.readdirSync(build)) {
    const p = path.join(build, d, "src", "docx", "pravik-docx");
    if (fs.existsSync(p)) return p;
  }
  return null;
}

function pngPages(pdf, prefix) {
  execFileSync("pdftoppm", ["-r", "70", "-png", pdf, prefix]);
  const dir = path.dirname(prefix), base = path.basename(prefix);
  return fs.readdirSync(dir).filter((f) => f.startsWith(base + "-") && f.endsWith(".png")).map((f) => path.join(dir, f)).sort();
}

async function render(outDir) {
  const { chromium } = require(path.join(ROOT, "node_modules", "playwright-core"));
  fs.mkdirSync(outDir, { recursive: true });
  const made = [];
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
  try {
    const page = await browser.newPage();
    for (const v of VARIANTS) {
      const input = v.input();
      await page.setContent(kitPage(input), { waitUntil: "load" });
      const pdf = path.join(outDir, v.name + ".pdf");
      await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
      made.push(...pngPages(pdf, path.join(outDir, v.name)));

      const docxTool = findDocxTool();
      if (docxTool) {
        const model = await page.evaluate((inp) => Core.docx(inp.student, inp.wide, inp.set, inp.view), input);
        const docx = path.join(outDir, v.name + ".docx");
        fs.writeFileSync(docx, execFileSync(docxTool, [], { input: JSON.stringify(model), maxBuffer: 64 << 20 }));
        made.push(...wordPages(docx, outDir, v.name + "-word"));
      }
    }
  } finally {
    await browser.close();
  }
  return made;
}

// .docx through LibreOffice (a profile of its own) into PDF, then PNG pages.
function wordPages(docx, outDir, name) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "layout-lo-"));
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "layout-pdf-"));
  try {
    execFileSync("soffice", ["-env:UserInstallation=file://" + profile, "--headless", "--infilter=MS Word 2007 XML",
      "--convert-to", "pdf", "--outdir", tmp, docx], { stdio: "ignore", timeout: 180000 });
    const pdf = path.join(tmp, path.basename(docx, ".docx") + ".pdf");
    if (!fs.existsSync(pdf)) throw new Error("LibreOffice wrote no PDF for " + docx);
    const dest = path.join(outDir, name + ".pdf");
    fs.copyFileSync(pdf, dest);
    return pngPages(dest, path.join(outDir, name));
  } finally {
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

module.exports = { coreScript, kitPage, fixture, withSet, official, dated, longFirst, longBase, VARIANTS, render };

if (require.main === module) {
  const out = process.argv[2] ||
    (process.env.PRAVIK_ARTIFACTS ? path.join(process.env.PRAVIK_ARTIFACTS, "layouts") : path.join(ROOT, "build", "layout", "render"));
  render(path.resolve(out)).then((files) => {
    for (const f of files) console.log(f);
  }, (err) => {
    console.error(err && err.stack || err);
    process.exit(1);
  });
}
