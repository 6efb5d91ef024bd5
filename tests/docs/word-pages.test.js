// The Word files of the plans as real readers lay them out: LibreOffice turns
// them into pages (page count, words, no blank page, "עמוד X מתוך Y" on every
// page, unbroken dates, an area's heading on the page of its table's start)
// and python-docx reads the pictures (the logo fitted in its box, stored
// once) and the footer's page-number fields.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawnSync, execFileSync } = require("child_process");

const SOURCE = process.env.PRAVIK_SOURCE_DIR || path.resolve(__dirname, "..", "..");
const R = require(path.join(SOURCE, "tools", "render-layouts.js"));
const { Core } = require(path.join(SOURCE, "tests", "web", "load.js"));
function findTool() {
  const dirs = process.env.PRAVIK_BUILD_DIR ? [process.env.PRAVIK_BUILD_DIR]
    : ["build/ci", "build/release", "build/docx"].map((d) => path.join(SOURCE, d));
  for (const d of dirs) {
    const p = path.join(d, "src", "docx", "pravik-docx");
    if (fs.existsSync(p)) return p;
  }
  throw new Error("pravik-docx not built (looked in " + dirs.join(", ") + ")");
}
const TOOL = findTool();
const WORK = fs.mkdtempSync(path.join(os.tmpdir(), "word-pages-"));
test.after(() => fs.rmSync(WORK, { recursive: true, force: true }));

// A logo five times as wide as it is tall, and one taller than wide.
const png = (w, h) => "data:image/png;base64," +
  execFileSync("convert", ["-size", w + "x" + h, "xc:#1d3a7a", "png:-"]).toString("base64");
const WIDE_LOGO = png(300, 60), TALL_LOGO = png(60, 120);

function build(name, input) {
  const model = Core.docx(input.student, input.wide, input.set, input.view);
  const r = spawnSync(TOOL, [], { input: JSON.stringify(model), maxBuffer: 64 << 20 });
  assert.equal(r.status, 0, String(r.stderr));
  const file = path.join(WORK, name + ".docx");
  fs.writeFileSync(file, r.stdout);
  return file;
}

// All files through LibreOffice in one run; each PDF as its pages' texts.
function pages(files) {
  const profile = path.join(WORK, "lo-profile");
  spawnSync("soffice", ["-env:UserInstallation=file://" + profile, "--headless", "--norestore",
    "--infilter=MS Word 2007 XML", "--convert-to", "pdf", "--outdir", WORK, ...files], { timeout: 600000 });
  return files.map((f) => {
    const pdf = f.replace(/\.docx$/, ".pdf");
    assert.ok(fs.existsSync(pdf), "LibreOffice wrote no PDF for " + f);
    const total = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [pdf], { encoding: "utf8" }))[1]);
    const texts = execFileSync("pdftotext", ["-enc", "UTF-8", pdf, "-"], { encoding: "utf8" }).split("\f").slice(0, -1)
      .map((p) => p.replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, " ").replace(/\s+/g, " ").trim());
    assert.equal(texts.length, total, f);
    return texts;
  });
}

test("Word pages: count, words, no blank page, page numbers, unbroken dates, headings with their tables", () => {
  const objs = R.dated().student.areas.reduce((n, a) => n + a.objs.length, 0);
  const cases = [
    // [name, input, pages, dates "20.06.2027" to find]
    ["std-wide", R.withSet(R.dated(), { tpl: "std" }, true), 2, objs],
    ["std-upright", R.withSet(R.dated(), { tpl: "std" }, false), 2, objs],
    ["int", R.withSet(R.dated(), { tpl: "int", logo: WIDE_LOGO }, true), 4, objs],
    ["std-parents", R.withSet(R.dated(), { tpl: "std" }, true, "parents"), 1, objs],
    ["int-parents", R.withSet(R.dated(), { tpl: "int", logo: TALL_LOGO }, true, "parents"), 1, objs],
    // One page a member who has methods; s2 has methods in 3 of the objectives.
    ["std-staff", R.withSet(R.dated(), { tpl: "std" }, true, "staff"), 3, null],
    ["int-staff-one", R.withSet(R.dated(), { tpl: "int", logo: WIDE_LOGO }, true, "staff:s2"), 1, 3]
  ];
  const sweep = [];
  for (const wide of [true, false]) for (let n = 1; n <= 12; n++) sweep.push([wide, n]);
  const files = cases.map(([name, input]) => build(name, input))
    .concat(sweep.map(([wide, n]) => build("sweep-" + wide + "-" + n, R.withSet(R.longFirst(n), { tpl: "std" }, wide))));
  const all = pages(files);

  cases.forEach(([name, input, want, dates], i) => {
    const texts = all[i];
    assert.equal(texts.length, want, name + ": pages");
    texts.forEach((t, k) => {
      assert.ok(t.includes("עמוד " + (k + 1) + " מתוך " + texts.length), `${name}: page ${k + 1}: ${t.slice(-120)}`);
      // Not blank: more than the footer on every page.
      const body = t.replace(/הופק בתוכנה.*$/, "").trim();
      assert.ok(body.split(" ").length >= 8, `${name}: page ${k + 1} is (nearly) empty: ${t}`);
    });
    const text = texts.join(" ");
    assert.ok(text.includes("נועה"), name + ": the pupil's name");
    if (dates !== null) assert.equal(text.split("20.06.2027").length - 1, dates, name + ": whole dates");
  });
  // The upright standard form is the narrowest: the date column holds a whole date.
  sweep.forEach(([wide, n], j) => {
    const texts = all[cases.length + j];
    const head = texts.findIndex((p) => p.includes("מושגי יסוד ופעולות"));
    const row = texts.findIndex((p) => p.includes("ראשוןבשני"));
    assert.ok(head >= 0 && head === row, `Word, wide=${wide}, ${n} objectives: heading on page ${head + 1}, first row on ${row + 1}`);
    assert.ok(texts.every((t) => t.replace(/הופק בתוכנה.*$/, "").trim().split(" ").length >= 8), `sweep ${n}: a blank page`);
  });
});

test("python-docx: the logo fitted inside 90 x 45 pt with its proportions, stored once; page-number fields in the footer", () => {
  const PY = `
import docx, json, sys, zipfile
d = docx.Document(sys.argv[1])
ftr = d.sections[0].footer._element.xml
media = [n for n in zipfile.ZipFile(sys.argv[1]).namelist() if n.startswith("word/media/")]
print(json.dumps({"shapes": [[s.width.pt, s.height.pt] for s in d.inline_shapes], "media": media,
  "fields": [f.strip() for f in __import__("re").findall(r"<w:instrText[^>]*>([^<]*)</w:instrText>", ftr)],
  "footer": [p.text for p in d.sections[0].footer.paragraphs], "author": d.core_properties.author}))
`;
  const read = (file) => {
    const r = spawnSync("/usr/bin/python3", ["-c", PY, file], { encoding: "utf8" });
    assert.equal(r.status, 0, r.stderr);
    return JSON.parse(r.stdout);
  };
  for (const [logo, w, h] of [[WIDE_LOGO, 300, 60], [TALL_LOGO, 60, 120], [R.fixture("mixed").set.logo, 160, 80]]) {
    const input = R.withSet(R.fixture("full"), { tpl: "int", logo }, true);
    const d = read(build("logo-" + w + "x" + h, input));
    // One heading per area page and the closing page; one picture in the package.
    assert.equal(d.shapes.length, input.student.areas.length + 1);
    assert.equal(d.media.length, 1, JSON.stringify(d.media));
    for (const [sw, sh] of d.shapes) {
      assert.ok(Math.abs(sw / sh / (w / h) - 1) < 0.01, `logo ${w}x${h} shown ${sw}x${sh}`);
      assert.ok(sw <= 90.01 && sh <= 45.01 && (Math.abs(sw - 90) < 0.01 || Math.abs(sh - 45) < 0.01), `logo ${w}x${h} fills its box: ${sw}x${sh}`);
    }
    assert.deepEqual(d.fields, ["PAGE", "NUMPAGES"]);
    assert.equal(d.footer.length, 1);
    assert.ok(d.footer[0].startsWith("הופק בתוכנה") && d.footer[0].endsWith(" · עמוד 1 מתוך 1"), d.footer[0]);
    assert.equal(d.author, "מירב כהן");
  }
});
