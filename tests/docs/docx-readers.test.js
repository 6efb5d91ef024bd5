// What real readers make of the Word files: the pravik-docx tool writes
// packages from fixture models; unzip tests the archive, xmllint every XML
// part, LibreOffice converts them to PDF (read back by pdftotext and pdfinfo),
// python-docx and mammoth re-read the text.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");

const SOURCE = process.env.PRAVIK_SOURCE_DIR || path.resolve(__dirname, "..", "..");
function findTool() {
  const dirs = process.env.PRAVIK_BUILD_DIR
    ? [process.env.PRAVIK_BUILD_DIR]
    : ["build/ci", "build/release", "build/docx"].map((d) => path.join(SOURCE, d));
  for (const d of dirs) {
    const p = path.join(d, "src", "docx", "pravik-docx");
    if (fs.existsSync(p)) return p;
  }
  throw new Error("pravik-docx not built (looked in " + dirs.join(", ") + ")");
}
const TOOL = findTool();
const WORK = fs.mkdtempSync(path.join(os.tmpdir(), "docx-readers-"));
test.after(() => fs.rmSync(WORK, { recursive: true, force: true }));

const JPEG =
  "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAYEBQYFBAYGBQYHBwYIChAKCgkJChQODwwQFxQYGBcUFhYaHSUfGhsjHBYWICwgIyYnKSopGR8tMC0oMCUoKSj/2wBDAQcHBwoIChMKChMoGhYaKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCj/wAARCAAIABADASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAf/xAAUEAEAAAAAAAAAAAAAAAAAAAAA/8QAFQEBAQAAAAAAAAAAAAAAAAAABQb/xAAUEQEAAAAAAAAAAAAAAAAAAAAA/9oADAMBAAIRAxEAPwCQAKoQ/9k=";
const PNG =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAIAQMAAAD+wSzIAAAAA1BMVEWKZBRQk9lSAAAAC0lEQVQI12NgQAUAABAAAaHFIcEAAAAASUVORK5CYII=";

function run(cmd, args, opts = {}) {
  const r = spawnSync(cmd, args, { encoding: "utf8", maxBuffer: 64 << 20, timeout: 180000, ...opts });
  if (r.error) throw r.error;
  return r;
}

// Writes a model (object, or raw bytes) to a .docx file through the tool.
function build(name, model) {
  const input = Buffer.isBuffer(model) ? model : Buffer.from(JSON.stringify(model));
  const r = spawnSync(TOOL, [], { input, maxBuffer: 64 << 20 });
  assert.equal(r.status, 0, "pravik-docx failed: " + r.stderr);
  const file = path.join(WORK, name + ".docx");
  fs.writeFileSync(file, r.stdout);
  return file;
}

// Every structural check a reader-independent tool can make.
function checkPackage(file) {
  const t = run("unzip", ["-t", file]);
  assert.equal(t.status, 0, t.stdout + t.stderr);
  assert.match(t.stdout, /No errors detected/);
  const dir = file + ".parts";
  fs.mkdirSync(dir, { recursive: true });
  assert.equal(run("unzip", ["-o", "-q", file, "-d", dir]).status, 0);
  const xmlParts = [];
  (function walk(d) {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p);
      else if (/\.(xml|rels)$/.test(e.name)) xmlParts.push(p);
    }
  })(dir);
  assert.equal(xmlParts.length, 7, "seven XML parts");
  const lint = run("xmllint", ["--noout", ...xmlParts]);
  assert.equal(lint.status, 0, lint.stderr);
  return dir;
}

// LibreOffice exits 0 even when it writes nothing: the PDF itself is checked.
function toPdf(files) {
  const profile = path.join(WORK, "lo-profile");
  const r = run("soffice", [
    "-env:UserInstallation=file://" + profile,
    "--headless", "--norestore", '--infilter=MS Word 2007 XML',
    "--convert-to", "pdf", "--outdir", WORK, ...files,
  ]);
  return files.map((f) => {
    const pdf = f.replace(/\.docx$/, ".pdf");
    assert.ok(fs.existsSync(pdf) && fs.statSync(pdf).size > 0, "no PDF for " + f + ": " + r.stdout + r.stderr);
    return pdf;
  });
}

// pdftotext adds direction marks (at run boundaries) and may reorder
// punctuation: compare words.
function pdfWords(pdf) {
  const r = run("pdftotext", ["-enc", "UTF-8", pdf, "-"]);
  assert.equal(r.status, 0, r.stderr);
  return new Set(r.stdout.replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, " ").split(/[\s.,:;()"'״׳·–-]+/u).filter(Boolean));
}

function pdfInfo(pdf) {
  const out = run("pdfinfo", [pdf]).stdout;
  const size = /Page size:\s+([\d.]+) x ([\d.]+)/.exec(out);
  return { pages: Number(/Pages:\s+(\d+)/.exec(out)[1]), width: Number(size[1]), height: Number(size[2]) };
}

// python-docx: paragraphs (body and cells, in order), pictures, page size.
const PY = `
import docx, json, sys
d = docx.Document(sys.argv[1])
def paras(container):
    return [p.text for p in container.paragraphs]
cells = []
for t in d.tables:
    for row in t.rows:
        cells.append([c.text for c in row.cells])
s = d.sections[0]
print(json.dumps({"paras": paras(d), "cells": cells, "pictures": len(d.inline_shapes),
  "width": s.page_width, "height": s.page_height, "orient": int(s.orientation),
  "footer": paras(s.footer), "title": d.core_properties.title, "author": d.core_properties.author}))
`;
function pythonDocx(file) {
  const r = run("/usr/bin/python3", ["-c", PY, file]);
  assert.equal(r.status, 0, r.stderr);
  return JSON.parse(r.stdout);
}

async function mammothText(file) {
  const mammoth = require(path.join(SOURCE, "node_modules", "mammoth"));
  return (await mammoth.extractRawText({ path: file })).value;
}

const txt = (text, props = {}) => ({ text, ...props });
const cell = (text, props = {}) => ({ paras: [[txt(text)]], ...props });

function fullModel(wide) {
  return {
    title: "תח״י - נועה כהן",
    credit: "נכתב בתוכנת פרביק",
    wide,
    blocks: [
      { t: "h1", runs: [txt("תוכנית חינוכית יחידנית")] },
      { t: "p", runs: [txt("הצוות המטפל: ", { b: true }), txt("מחנכת ויועצת")], space: 10, keep: true },
      { t: "p", runs: [txt("שורה ראשונה\nשורה שנייה", { color: "8A6414", size: 14 })], align: "center" },
      { t: "h2", runs: [txt("1. קריאה")] },
      {
        t: "table", head: true, keep: true, widths: wide ? [22, 20, 20, 20, 10, 8] : [26, 18, 18, 18, 10, 8],
        rows: [
          [cell("יעד", { shade: "1D3A7A" }), cell("דרכי עבודה", { span: 3, shade: "1D3A7A" }), cell("מדד"), cell("מועד")],
          [cell("קריאה שוטפת", { vmerge: "restart" }), cell("תרגול"), cell("משחק"), cell("שיחה"), cell("הצלחה")],
          [{ vmerge: "continue" }, cell("חזרה")],
        ],
      },
      { t: "p", runs: [{ img: JPEG, w: 90, h: 45 }, txt(" סמל בית הספר")] },
      { t: "unknown", runs: [txt("לא יופיע")] },
      { t: "break" },
      { t: "h2", runs: [txt("חתימות")] },
      { t: "table", center: true, height: 40, border: "dashed", rows: [[cell("הורים\nחתימה: ________"), cell("")]] },
      { t: "p", runs: [{ img: PNG }, { img: "data:image/gif;base64,R0lGODlhAQABAAAAACw=" }, txt("סוף המסמך")] },
    ],
  };
}

const HEBREW_WORDS = ["תוכנית", "חינוכית", "יחידנית", "הצוות", "המטפל", "ראשונה", "שנייה", "קריאה", "שוטפת", "תרגול", "חתימות", "הורים", "סוף", "המסמך"];

test("a document with every block, Hebrew, two pictures, both orientations", async () => {
  const files = [build("full-portrait", fullModel(false)), build("full-landscape", fullModel(true))];
  const dirs = files.map(checkPackage);
  for (const dir of dirs) {
    assert.ok(fs.existsSync(path.join(dir, "word", "media", "pic1.jpg")));
    assert.ok(fs.existsSync(path.join(dir, "word", "media", "pic2.png")));
    assert.equal(fs.readdirSync(path.join(dir, "word", "media")).length, 2);
  }

  const pdfs = toPdf(files);
  for (const [i, pdf] of pdfs.entries()) {
    const words = pdfWords(pdf);
    for (const w of [...HEBREW_WORDS, "פרביק"]) assert.ok(words.has(w), `${pdf}: "${w}" missing`);
    assert.ok(!words.has("יופיע"), "an unknown block is skipped");
    const info = pdfInfo(pdf);
    assert.ok(info.pages >= 2, "the page break gives a second page");
    // A4: 595 × 842 points, turned for landscape.
    const [short, long] = [Math.round(Math.min(info.width, info.height)), Math.round(Math.max(info.width, info.height))];
    assert.deepEqual([short, long], [595, 842]);
    assert.equal(info.width > info.height, i === 1, "orientation");
  }

  for (const [i, file] of files.entries()) {
    const d = pythonDocx(file);
    assert.equal(d.pictures, 2);
    assert.equal(d.title, "תח״י - נועה כהן");
    assert.equal(d.author, "Pravik · Torvane");
    assert.deepEqual(d.footer, ["נכתב בתוכנת פרביק · עמוד 1 מתוך 1"]);
    assert.equal(d.orient, i === 1 ? 1 : 0);
    assert.equal(d.width > d.height, i === 1);
    assert.ok(d.paras.includes("תוכנית חינוכית יחידנית"));
    assert.ok(d.paras.includes("הצוות המטפל: מחנכת ויועצת"));
    assert.ok(d.paras.includes("שורה ראשונה\nשורה שנייה"));
    assert.ok(d.paras.includes("סוף המסמך"));
    assert.ok(!d.paras.some((p) => p.includes("לא יופיע")));
    assert.equal(d.cells.length, 4, "three rows and the signature row");
    // python-docx repeats a spanned cell once per grid column it covers.
    assert.deepEqual(d.cells[0], ["יעד", "דרכי עבודה", "דרכי עבודה", "דרכי עבודה", "מדד", "מועד"]);
    assert.deepEqual(d.cells[2].slice(0, 3), ["קריאה שוטפת", "חזרה", ""], "merged, then filled up");
    assert.deepEqual(d.cells[3], ["הורים\nחתימה: ________", ""]);

    const text = await mammothText(file);
    for (const w of HEBREW_WORDS) assert.ok(text.includes(w), `mammoth: "${w}" missing`);
  }
});

test("hostile text stays well formed and readable", async () => {
  const hostile = [
    "<script>alert(1)</script>",
    "R&D &amp; co",
    "\"quoted\" 'single'",
    "tab\there",
    "bell\u0007 nul\u0000 esc\u001b",
    "emoji 😀👍🏽 שלום",
    "cut \ud83d here",
    "]]> <!-- -->",
  ];
  const json = JSON.stringify({
    title: "<title> & \"quotes\" \u0001",
    credit: "קרדיט <&>",
    blocks: [
      ...hostile.map((text) => ({ t: "p", runs: [{ text }] })),
      { t: "table", rows: [[{ paras: [[{ text: "תא <&> \u0002" }]], shade: "\"/><x/>" }]] },
      { t: "p", runs: [{ text: "raw INVALIDBYTES end", color: "\"><w:b/>" }] },
    ],
  });
  // Bytes that are not UTF-8, inside a JSON string.
  const raw = Buffer.from(json).toString("latin1").replace("INVALIDBYTES", "a\xff\xfeb\xc0\xaf\xed\xa0\x80c");
  const file = build("hostile", Buffer.from(raw, "latin1"));
  checkPackage(file);

  const d = pythonDocx(file);
  const R = "\ufffd";
  assert.equal(d.title, "<title> & \"quotes\" " + R);
  assert.deepEqual(d.footer, ["קרדיט <&> · עמוד 1 מתוך 1"]);
  const want = [
    "<script>alert(1)</script>",
    "R&D &amp; co",
    "\"quoted\" 'single'",
    "tab\there",
    `bell${R} nul${R} esc${R}`,
    "emoji 😀👍🏽 שלום",
    `cut ${R} here`,
    "]]> <!-- -->",
  ];
  for (const w of want) assert.ok(d.paras.includes(w), `python-docx: ${JSON.stringify(w)} missing from ${JSON.stringify(d.paras)}`);
  assert.ok(d.paras.includes(`raw a${R}${R}b${R}${R}${R}${R}${R}c end`), JSON.stringify(d.paras));
  assert.deepEqual(d.cells, [[`תא <&> ${R}`]]);

  const text = await mammothText(file);
  assert.ok(text.includes("<script>alert(1)</script>") && text.includes("😀"));

  const [pdf] = toPdf([file]);
  const words = pdfWords(pdf);
  for (const w of ["שלום", "R&D", "tab", "here", "קרדיט"]) {
    assert.ok(words.has(w), `pdf: "${w}" missing`);
  }
});
