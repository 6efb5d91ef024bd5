// The accommodations in the real program: chosen from the library list with
// its search, one written freely with its subjects, moved, removed and
// brought back; in the pupil's gender in the editor; stored and still there
// after a reload; in the preview, the PDF (pdftotext) and the Word file
// (python-docx) of both templates and on the parents' page. Screenshots of
// the section in both themes and of the printed page.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");
const h = require("./helpers/app.js");

const LIB = require(path.join(h.ROOT, "web/lib.js"));
const FULL = JSON.parse(fs.readFileSync(path.join(h.ROOT, "tests/fixtures/plans/full.json"), "utf8")); // נועה לוי, a girl
const girl = (id) => LIB.ACC.find((a) => a.id === id).t.replace(/\[([^|\]]*)\|([^\]]*)\]/g, "$2");
const boy = (id) => LIB.ACC.find((a) => a.id === id).t.replace(/\[([^|\]]*)\|([^\]]*)\]/g, "$1");
const OWN = "בחינה בחדר המחשבים עם תוכנת הקראה.";
const SUBJ = "מתמטיקה, אנגלית";

let app, browser, docs, tmp;
before(async () => { ({ app, browser, docs, tmp } = await h.startOutput("pravik-acc-")); });
after(() => h.endOutput({ app, browser, tmp }));

const { words, pdfText } = h;
function hasWords(text, phrase) { const have = words(text); return [...words(phrase)].filter((w) => !have.has(w)); }
const PY = `
import docx, sys
d = docx.Document(sys.argv[1])
out = [p.text for p in d.paragraphs]
for t in d.tables:
    for row in t.rows:
        out.extend(c.text for c in row.cells)
print("\\n".join(out))
`;
const docxText = (f) => execFileSync("/usr/bin/python3", ["-c", PY, f], { encoding: "utf8" });

async function waitToast(page, text, ms = 5000) {
  await page.waitForFunction((t) => !document.getElementById("toast").hidden &&
    document.getElementById("toastText").textContent.indexOf(t) >= 0, text, { timeout: ms });
}
async function outClick(page, sel) {
  await page.click(sel);
  if (await page.isVisible("#chkDlg")) await page.click("#chkGo");
}
// Exports the current plan and gives the new file of the kind.
async function exported(page, kind) {
  const ext = kind === "pdf" ? ".pdf" : ".docx";
  const before = new Set(fs.existsSync(docs) ? fs.readdirSync(docs) : []);
  await outClick(page, kind === "pdf" ? '[data-out="pdf"]' : '[data-out="word"]');
  await waitToast(page, kind === "pdf" ? "קובץ ה-PDF נשמר" : "קובץ ה-Word נשמר", 150000);
  const made = fs.readdirSync(docs).filter((n) => n.endsWith(ext) && !before.has(n));
  assert.equal(made.length, 1, kind + ": " + made);
  return path.join(docs, made[0]);
}
// The chosen items of a group as the editor shows them: [text, subjects].
const shown = (page, g) => page.$$eval(`#acSec [data-acg="${g}"] [data-acid]`, (l) =>
  l.map((li) => [li.querySelector('[data-acf="t"]').value, li.querySelector('[data-acf="subj"]').value]));
const chip = (page, id) => page.locator(`#acSec [data-acadd="${id}"]`);

test("choose accommodations, write one, see them in the preview, the PDF and the Word file of both templates; reload", async () => {
  app.writeData({ v: 1, students: [FULL.student], cur: FULL.student.id, set: Object.assign({}, FULL.set, { tpl: "std" }) });
  let page = await h.openMain(browser, app);

  // The section list jumps to the section; the library's lists open on demand.
  await page.click('#secs [data-jump="ac"]');
  assert.deepEqual(await page.$$eval("#acSec [data-acpick]", (l) => l.map((d) => d.open)), [false, false]);
  await page.click('#acSec [data-acpick="teach"] summary');
  await page.click('#acSec [data-acpick="test"] summary');
  assert.equal(await page.locator('#acSec [data-acg="teach"] [data-acadd]').count(), LIB.ACC.filter((a) => a.g === "teach").length);

  // The search narrows the chips; choosing one takes it out of the list.
  await page.fill('#acSec [data-acq="teach"]', "לוח");
  const visible = await page.$$eval('#acSec [data-acg="teach"] [data-acadd]:not([hidden])', (l) => l.map((b) => b.getAttribute("data-acadd")));
  assert.deepEqual(visible, LIB.ACC.filter((a) => a.g === "teach" && a.t.includes("לוח")).map((a) => a.id));
  await chip(page, "ac16").click();
  await waitToast(page, "נוספה ההתאמה");
  assert.equal(await chip(page, "ac16").count(), 0);
  assert.equal(await page.inputValue('#acSec [data-acq="teach"]'), "לוח", "the search stays while choosing");
  await page.fill('#acSec [data-acq="teach"]', "");
  assert.equal(await page.locator('#acSec [data-acg="teach"] [data-acnone]').isHidden(), true);
  await page.fill('#acSec [data-acq="teach"]', "אין כזה דבר");
  assert.equal(await page.locator('#acSec [data-acg="teach"] [data-acnone]').isVisible(), true, "says when nothing is found");
  await page.fill('#acSec [data-acq="teach"]', "");
  await chip(page, "ac17").click();
  await chip(page, "ac1").click();
  await chip(page, "ac2").click();
  // In the pupil's gender, as the library wrote them.
  assert.deepEqual(await shown(page, "teach"), [[girl("ac16"), ""], [girl("ac17"), ""]]);
  assert.deepEqual(await shown(page, "test"), [[girl("ac1"), ""], [girl("ac2"), ""]]);

  // One of her own, with its subjects; it moves above the others of its group.
  await page.click('#acSec [data-acfree="test"]');
  const own = page.locator('#acSec [data-acg="test"] [data-acid]').last();
  assert.equal(await own.locator('[data-acf="t"]').evaluate((el) => el === document.activeElement), true, "the new item's text takes the focus");
  await page.keyboard.type(OWN);
  await own.locator('[data-acf="subj"]').fill(SUBJ);
  await own.locator("[data-acup]").click();
  await page.locator('#acSec [data-acg="test"] [data-acid]').nth(1).locator("[data-acup]").click();
  assert.deepEqual(await shown(page, "test"), [[OWN, SUBJ], [girl("ac1"), ""], [girl("ac2"), ""]]);

  // Removed, and back in its place with the message's undo.
  await page.locator('#acSec [data-acg="teach"] [data-acid]').first().locator("[data-acrm]").click();
  await waitToast(page, "ההתאמה נמחקה.");
  assert.deepEqual(await shown(page, "teach"), [[girl("ac17"), ""]]);
  assert.equal(await chip(page, "ac16").count(), 1, "offered again");
  await page.click("#toastBtns button");
  assert.deepEqual(await shown(page, "teach"), [[girl("ac16"), ""], [girl("ac17"), ""]]);

  // Stored: the library's items as their templates, her own as written.
  const stored = await h.waitData(app, (d) => d.students[0].acc.length === 5 && d.students[0].acc.some((a) => a.subj === SUBJ));
  assert.deepEqual(stored.students[0].acc.map((a) => [a.g, a.lib, a.t, a.subj]), [
    ["teach", "ac16", LIB.ACC[15].t, ""], ["teach", "ac17", LIB.ACC[16].t, ""],
    ["test", "", OWN, SUBJ], ["test", "ac1", LIB.ACC[0].t, ""], ["test", "ac2", LIB.ACC[1].t, ""]]);

  // For a boy the library's texts read as his, hers stays as she wrote it.
  await page.click('#det .seg label:has(input[value="m"])');
  assert.deepEqual((await shown(page, "test")).map((r) => r[0]), [OWN, boy("ac1"), boy("ac2")]);
  assert.deepEqual((await shown(page, "teach")).map((r) => r[0]), [boy("ac16"), boy("ac17")]);
  await page.click('#det .seg label:has(input[value="f"])');
  assert.deepEqual((await shown(page, "test")).map((r) => r[0]), [OWN, girl("ac1"), girl("ac2")]);

  // The section in both themes, looked at.
  await page.evaluate(() => { document.getElementById("toast").hidden = true; });
  await page.setViewportSize({ width: 1400, height: 2000 });
  // The teaching list folded, the tests' list open.
  // (drawn again for the other gender, both lists are folded)
  await page.click('#acSec [data-acpick="test"] summary');
  assert.deepEqual(await page.$$eval("#acSec [data-acpick]", (l) => l.map((d) => d.open)), [false, true]);
  await page.locator("#acSec").scrollIntoViewIfNeeded();
  assert.deepEqual(await h.axe(page, "accommodations"), []);
  await page.locator("#acSec").screenshot({ path: path.join(h.ARTIFACTS, "accom-section-dark.png") });
  await page.evaluate(() => document.documentElement.setAttribute("data-theme", "light"));
  await page.locator("#acSec").screenshot({ path: path.join(h.ARTIFACTS, "accom-section-light.png") });
  assert.deepEqual(await h.axe(page, "accommodations, light"), []);
  await page.evaluate(() => EditorView.applyTheme());
  await page.setViewportSize({ width: 1400, height: 900 });

  // The preview: the section with the subjects after their item, and the parents' page.
  const teach = [girl("ac16"), girl("ac17")], tests = [OWN, girl("ac1"), girl("ac2")];
  await page.click("#pvBtn");
  await page.locator("#pvDlg").waitFor();
  const pv = () => page.evaluate(() => {
    const d = document.getElementById("pv").contentDocument, acc = d.querySelector(".acc");
    return acc ? { heads: [...acc.querySelectorAll("h2, h3")].map((x) => x.textContent), items: [...acc.querySelectorAll("li")].map((x) => x.textContent) } : null;
  });
  assert.deepEqual(await pv(), {
    heads: ["התאמות בדרכי הוראה והיבחנות", "התאמות בדרכי ההוראה", "התאמות בדרכי ההיבחנות"],
    items: [...teach, OWN + " (מקצועות: " + SUBJ + ")", ...tests.slice(1)],
  });
  await page.click('.pvwho label:has(input[value="parents"])');
  await page.waitForFunction(() => (document.getElementById("pv").contentDocument.querySelector(".acc h2") || {}).textContent === "ההתאמות שנועה מקבלת בבית הספר");
  assert.equal((await pv()).items.length, 5);
  await page.keyboard.press("Escape");

  // PDF and Word of the standard and the integrative form carry every item and the subjects.
  const all = ["התאמות בדרכי הוראה והיבחנות", ...teach, ...tests, "מקצועות: " + SUBJ].join(" ");
  for (const tpl of ["std", "int"]) {
    await page.evaluate((t) => Editor.setSettings(Object.assign({}, Editor.data().set, { tpl: t }), true), tpl);
    const pdf = await exported(page, "pdf");
    assert.deepEqual(hasWords(pdfText(pdf), all), [], tpl + " PDF");
    if (tpl === "std") {
      // The printed page that holds them, looked at.
      const pages = pdfText(pdf).split("\f");
      const at = pages.findIndex((p) => hasWords(p, "התאמות בדרכי הוראה והיבחנות").length === 0);
      execFileSync("pdftoppm", ["-r", "80", "-png", "-f", String(at + 1), "-l", String(at + 1), "-singlefile", pdf,
        path.join(h.ARTIFACTS, "accom-printed-std")]);
    }
    const docx = await exported(page, "word");
    assert.deepEqual(hasWords(docxText(docx), all), [], tpl + " Word");
  }

  // After a reload everything is there as it was.
  await page.reload();
  await page.waitForFunction(() => typeof Editor !== "undefined" && Editor.arrived() && document.getElementById("acSec"));
  assert.deepEqual(await shown(page, "teach"), [[girl("ac16"), ""], [girl("ac17"), ""]]);
  assert.deepEqual(await shown(page, "test"), [[OWN, SUBJ], [girl("ac1"), ""], [girl("ac2"), ""]]);
  assert.equal(await chip(page, "ac2").count(), 0, "chosen entries are not offered");
  assert.deepEqual(page.errors, [], "no script errors");
  await page.context().close();
});

// The full plan with accommodations whose first items carry a marker word,
// after a last area (one without objectives, so nothing before the section
// is kept together) whose baseline of n lines moves them down the page.
function sweepPlan(n) {
  const f = JSON.parse(JSON.stringify(FULL));
  const last = f.student.areas[f.student.areas.length - 1];
  assert.equal(last.objs.length, 0);
  Object.assign(last, { baseAuto: false, base: Array.from({ length: n + 1 }, (_, i) => "שורה " + (i + 1) + " של קו הבסיס.").join("\n") });
  f.student.acc = [
    { g: "teach", t: "ראשוןבהוראה הושבה ליד המורה בשיעורים שבהם יש הסבר ארוך על הלוח." }, { lib: "ac17", g: "teach" }, { lib: "ac18", g: "teach" },
    { g: "test", t: "ראשוןבבחינות תוספת זמן של 25% בבחינות ובבחנים, בחדר נפרד ושקט.", subj: SUBJ }, { lib: "ac2", g: "test" }, { lib: "ac4", g: "test" },
  ];
  return { student: f.student, wide: true, set: Object.assign({}, f.set, { tpl: "std" }) };
}
// Which page holds each text, in each file's pages.
const pageOf = (pages, t) => pages.findIndex((p) => p.includes(t));
const flat = (s) => s.replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, " ").replace(/\s+/g, " ");

test("wherever the accommodations fall, each heading is printed on the page of its first item, in print and in Word", async () => {
  const R = require(path.join(h.ROOT, "tools", "render-layouts.js"));
  const { Core } = require(path.join(h.ROOT, "tests", "web", "load.js"));
  const page = await browser.newPage();
  const steps = [];
  for (let n = 0; n <= 40; n++) steps.push(n);
  const heads = new Set();
  for (const n of steps) {
    await page.setContent(R.kitPage(sweepPlan(n)), { waitUntil: "load" });
    const pdf = path.join(tmp, "sweep-" + n + ".pdf");
    await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
    const pages = pdfText(pdf).split("\f").map(flat);
    const at = [pageOf(pages, "התאמות בדרכי הוראה והיבחנות"), pageOf(pages, "ראשוןבהוראה"),
      pageOf(pages, "התאמות בדרכי ההיבחנות"), pageOf(pages, "ראשוןבבחינות")];
    assert.ok(at.every((k) => k >= 0) && at[0] === at[1] && at[2] === at[3], `print, ${n} lines: pages ${at.map((k) => k + 1)}`);
    heads.add(at[0]).add(at[2]);
  }
  await page.close();
  assert.ok(heads.size >= 2, "the sweep crosses a page end");

  // The same in Word, through the writer and LibreOffice (one run for all files).
  const tool = ["ci", "release", "docx"].map((d) => path.join(process.env.PRAVIK_BUILD_DIR || path.join(h.ROOT, "build", d), "src", "docx", "pravik-docx"))
    .find((p) => fs.existsSync(p));
  assert.ok(tool, "the Word writer is built");
  const files = steps.map((n) => {
    const inp = sweepPlan(n), file = path.join(tmp, "wsweep-" + n + ".docx");
    fs.writeFileSync(file, execFileSync(tool, [], { input: JSON.stringify(Core.docx(inp.student, inp.wide, inp.set)), maxBuffer: 64 << 20 }));
    return file;
  });
  const out = path.join(tmp, "wsweep");
  execFileSync("soffice", ["-env:UserInstallation=file://" + path.join(tmp, "lo"), "--headless", "--norestore", "--infilter=MS Word 2007 XML",
    "--convert-to", "pdf", "--outdir", out, ...files], { stdio: "ignore", timeout: 600000 });
  const wheads = new Set();
  for (const f of files) {
    const pdf = path.join(out, path.basename(f, ".docx") + ".pdf");
    assert.ok(fs.existsSync(pdf), "LibreOffice wrote " + pdf);
    const pages = pdfText(pdf).split("\f").map(flat);
    const at = [pageOf(pages, "התאמות בדרכי הוראה והיבחנות"), pageOf(pages, "ראשוןבהוראה"),
      pageOf(pages, "התאמות בדרכי ההיבחנות"), pageOf(pages, "ראשוןבבחינות")];
    assert.ok(at.every((k) => k >= 0) && at[0] === at[1] && at[2] === at[3], `Word, ${path.basename(f)}: pages ${at.map((k) => k + 1)}`);
    wheads.add(at[0]).add(at[2]);
  }
  assert.ok(wheads.size >= 2, "the Word sweep crosses a page end");
});
