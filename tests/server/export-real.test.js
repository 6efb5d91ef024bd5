// PDF and Word exports of the sample plans read back by real readers: the
// real binary prints through Debian's chromium (pdfinfo and pdftotext read
// the PDF), and LibreOffice turns the Word file into a PDF that pdftotext reads.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { App, ROOT, linuxOnly } = require("./lib/harness");
// Wine has no Edge to print with, nor LibreOffice to read the Word files.
const skip = linuxOnly("needs a real browser and LibreOffice, which Wine lacks");
const { Core } = require(path.join(ROOT, "tests/web/load.js"));

const CHROMIUM = process.env.PRAVIK_CHROMIUM || "/usr/bin/chromium";
const plan = (f) => JSON.parse(fs.readFileSync(path.join(ROOT, "tests/fixtures/plans", f + ".json"), "utf8"));

// The window calls of the program are only noted; the PDF calls go to the real browser.
const REAL_PDF = `case "$*" in *--print-to-pdf=*) exec '${CHROMIUM}' "$@";; esac\nexit 0`;

// pdftotext adds direction marks and moves punctuation in Hebrew: compare words.
const words = (s) => new Set(s.replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, " ").split(/[\s\p{P}\p{S}]+/u).filter(Boolean));
const pdfText = (f) => execFileSync("pdftotext", ["-enc", "UTF-8", f, "-"], { encoding: "utf8" });
function pdfInfo(f) {
  const out = execFileSync("pdfinfo", [f], { encoding: "utf8" });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(out)[1]);
  const [w, h] = /^Page size:\s+([\d.]+) x ([\d.]+)/m.exec(out).slice(1).map(Number);
  return { pages, landscape: w > h };
}

// Every word of every expected text is somewhere in the document.
function assertHasWords(text, expected, label) {
  const have = words(text);
  for (const t of expected) for (const w of words(t)) assert.ok(have.has(w), `${label}: "${w}" (of "${t}") not found`);
}

function expectedTexts(p) {
  const st = Core.student(p.student);
  return [st.name, ...st.areas.map((a) => Core.dom(a.d).n)].filter(Boolean);
}

const CASES = [
  { fixture: "full", landscape: true },               // standard form, wide
  { fixture: "full", wide: false, landscape: false }, // standard form, upright
  { fixture: "mixed", landscape: true },              // integrative form
];

let app;
test.before(async () => { if (!skip) app = await new App({ browserScript: REAL_PDF }).start(); });
test.after(async () => { if (app) await app.stop(); });

test("PDF of each template: pages, orientation, the pupil's name and every domain", { skip }, async () => {
  for (const c of CASES) {
    const p = plan(c.fixture);
    const data = { student: p.student, wide: c.wide === undefined ? p.wide : c.wide, set: p.set };
    const label = `${c.fixture} wide=${data.wide}`;
    const r = await app.api("/api/pdf", { name: p.student.name, data, parts: [] });
    assert.equal(r.status, 200, label + ": " + r.body);
    const file = r.json.path;
    assert.equal(path.dirname(file), app.docs);
    const info = pdfInfo(file);
    assert.ok(info.pages >= 1, label);
    assert.equal(info.landscape, c.landscape, label);
    assertHasWords(pdfText(file), expectedTexts(p), label);
    assert.ok(!fs.readdirSync(app.docs).some((n) => n.endsWith(".part.pdf")), label);
  }
  // The same plan three times: the plain name, then the counters.
  const name = plan("full").student.name;
  assert.ok(fs.existsSync(path.join(app.docs, name + ".pdf")));
  assert.ok(fs.existsSync(path.join(app.docs, name + " (2).pdf")));
});

test("PDF: a name that cleans down to nothing, and two exports at the same moment", { skip }, async () => {
  const p = plan("nostaff");
  const r = await app.api("/api/pdf", { name: "\t<>|  ", data: p, parts: [] });
  assert.equal(r.json.path, path.join(app.docs, "Pravik.pdf"));
  assert.ok(pdfInfo(r.json.path).pages >= 1);

  const f = plan("full");
  const both = await Promise.all([0, 1].map(() => app.api("/api/pdf", { name: "שני עותקים", data: f, parts: [] })));
  for (const b of both) assert.equal(b.status, 200, b.body);
  const paths = both.map((b) => b.json.path).sort();
  assert.deepEqual(paths, [path.join(app.docs, "שני עותקים (2).pdf"), path.join(app.docs, "שני עותקים.pdf")]);
  for (const file of paths) assertHasWords(pdfText(file), expectedTexts(f), file);
});

test("Word of each template, converted by LibreOffice: the pupil's name and every domain", { skip }, async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-export-lo-"));
  const outDir = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-export-pdf-"));
  try {
    const made = [];
    for (const c of CASES) {
      const p = plan(c.fixture);
      const doc = Core.docx(p.student, c.wide === undefined ? p.wide : c.wide, p.set);
      const r = await app.api("/api/docx", { name: p.student.name, doc });
      assert.equal(r.status, 200, r.body);
      made.push({ file: r.json.path, p, label: `${c.fixture} wide=${c.wide}` });
    }
    const name = plan("full").student.name;
    assert.deepEqual(made.slice(0, 2).map((m) => path.basename(m.file)), [name + ".docx", name + " (2).docx"]);
    const empty = await app.api("/api/docx", { name: "", doc: Core.docx(plan("full").student, true, {}) });
    assert.equal(empty.json.path, path.join(app.docs, "Pravik.docx"));

    for (const m of made) {
      // Own copy per run: LibreOffice names its output after the input.
      const src = path.join(outDir, made.indexOf(m) + ".docx");
      fs.copyFileSync(m.file, src);
      try {
        execFileSync("soffice", ["--headless", "--infilter=MS Word 2007 XML", `-env:UserInstallation=file://${profile}`,
          "--convert-to", "pdf", "--outdir", outDir, src], { stdio: "ignore", timeout: 120000 });
      } catch (e) { /* its exit code says nothing: the file does */ }
      const pdf = src.replace(/\.docx$/, ".pdf");
      assert.ok(fs.existsSync(pdf) && fs.statSync(pdf).size > 500, m.label + ": LibreOffice made no PDF");
      assertHasWords(pdfText(pdf), expectedTexts(m.p), m.label);
    }
  } finally {
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(outDir, { recursive: true, force: true });
  }
});
