// The plan's year in the real program: entries recorded on an objective from
// its entry line (Enter adds, newest first, removable with an undo) and
// their chart with the target; statuses and the area's share reached; a
// field being typed in never redrawn; the mid-year and year-end meetings with
// the area summaries; the progress report in the preview, as a PDF and as a
// Word file read back by real readers; the integrative form's year columns.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");
const h = require("./helpers/app.js");

const FULL = JSON.parse(fs.readFileSync(path.join(h.ROOT, "tests/fixtures/plans/full.json"), "utf8"));
// A plan of this school year: areas read (3 objectives), math (2), attn (0).
const PLAN = Object.assign({}, FULL.student, { from: "2026-09-01", to: "2027-06-30" });

let app, browser, docs, tmp;
before(async () => { ({ app, browser, docs, tmp } = await h.startOutput("pravik-year-")); });
after(() => h.endOutput({ app, browser, tmp }));

const { words, pdfText } = h;
function missing(text, phrases) {
  const have = words(text);
  return phrases.filter((p) => ![...words(p)].every((w) => have.has(w)));
}
async function waitToast(page, text, ms = 5000) {
  await page.waitForFunction((t) => !document.getElementById("toast").hidden &&
    document.getElementById("toastText").textContent.indexOf(t) >= 0, text, { timeout: ms });
}
const quiet = (page) => page.evaluate(() => { document.getElementById("toast").hidden = true; });
const readObj = (d, k, i) => d.students[0].areas[k].objs[i];

test("a teacher's year: entries and chart, statuses, meetings, the progress report as PDF and Word", async () => {
  app.writeData({ v: 1, students: [PLAN], cur: PLAN.id, set: { tpl: "std", wide: true } });
  const page = await h.openMain(browser, app);
  await h.drawAreas(page);
  const ob = page.locator("#areas [data-aid] [data-oid]").first();
  const oid = await ob.getAttribute("data-oid");
  const line = (k) => ob.locator(`[data-ef="${k}"]`);
  assert.equal(await line("date").inputValue(), await page.evaluate(() => Core.ymd()), "the date starts at today");
  assert.equal(await ob.locator("[data-ochart] svg").count(), 0, "no chart before two numbers");

  // The formative evaluation is being written while entries come in: the
  // same field stays, with its text and caret.
  const ev = ob.locator("[data-oeval]");
  await ev.click();
  await page.keyboard.type("קוראת ברצף");
  await ev.evaluate((el) => { el.dataset.mark = "same"; });

  // Three entries from the keyboard, the second without a note, the third with a number typed apart.
  const entries = [
    { date: "2026-10-01", value: "30 מילים בדקה", note: "עדיין מהססת" },
    { date: "2026-11-15", value: "38 מילים בדקה", note: "" },
    { date: "2027-01-10", value: "כמעט 45 מילים", num: "45", note: "קוראת בביטחון" },
  ];
  for (const e of entries) {
    await line("date").fill(e.date);
    await line("value").fill(e.value);
    if (e.num) await line("num").fill(e.num);
    if (e.note) await line("note").fill(e.note);
    await line(e.note ? "note" : "value").press("Enter");
    await page.waitForFunction(([id, v]) => document.querySelector(`[data-oid="${id}"] [data-elog] li .ev`).textContent.startsWith(v),
      [oid, e.value]);
    assert.equal(await line("value").inputValue(), "", "the line is empty for the next entry");
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute("data-ef")), "value", "the caret waits in the value");
  }
  assert.deepEqual(await ob.locator("[data-elog] li .ed").allTextContents(), ["10.01.2027", "15.11.2026", "01.10.2026"], "newest first");
  assert.equal(await ev.evaluate((el) => el.dataset.mark + "|" + el.value), "same|קוראת ברצף");

  // The chart: three points and the measure's 60 as the target line.
  const svg = ob.locator("[data-ochart] svg");
  assert.equal(await svg.locator("circle").count(), 3);
  assert.equal(await svg.locator("line[stroke-dasharray]").count(), 1, "the target line");
  assert.match(await svg.textContent(), /יעד 60/);
  let d = await h.waitData(app, (x) => readObj(x, 0, 0).log.length === 3 && readObj(x, 0, 0).eval === "קוראת ברצף");
  assert.deepEqual(readObj(d, 0, 0).log.map((e) => [e.date, e.value, e.num, e.note]), [
    ["2026-10-01", "30 מילים בדקה", 30, "עדיין מהססת"], ["2026-11-15", "38 מילים בדקה", 38, ""],
    ["2027-01-10", "כמעט 45 מילים", 45, "קוראת בביטחון"]]);

  // An entry with neither value nor number is refused with a message, and nothing is added.
  await line("note").fill("רק הערה");
  await line("note").press("Enter");
  await waitToast(page, "כותבים מה נמדד");
  assert.equal(await ob.locator("[data-elog] li").count(), 3);
  await line("note").fill("");

  // The middle entry removed, then back with the undo.
  await ob.locator("[data-elog] li").nth(1).locator("[data-erm]").click();
  assert.equal(await svg.locator("circle").count(), 2);
  await waitToast(page, "הרישום נמחק.");
  await page.click("#toastBtns button");
  await page.waitForFunction((id) => document.querySelectorAll(`[data-oid="${id}"] [data-ochart] circle`).length === 3, oid);
  assert.deepEqual(await ob.locator("[data-elog] li .ed").allTextContents(), ["10.01.2027", "15.11.2026", "01.10.2026"]);

  // Statuses; the area's heading counts what was reached; pressing the chosen chip again clears it.
  const area = page.locator("#areas [data-aid]").first();
  const chip = (i, label) => area.locator("[data-oid]").nth(i).locator("[data-ost]", { hasText: new RegExp("^" + label + "$") });
  assert.equal(await area.locator("[data-reach]").isHidden(), true, "no share before any status");
  await chip(0, "הושג").click();
  await chip(1, "בתהליך").click();
  await chip(2, "הופסק").click();
  assert.equal(await area.locator("[data-reach]").textContent(), "הושגו 1 מתוך 2", "a stopped objective is not counted");
  await chip(2, "הופסק").click();
  assert.equal(await area.locator("[data-reach]").textContent(), "הושגו 1 מתוך 3");
  assert.equal(await chip(0, "הושג").getAttribute("aria-pressed"), "true");
  assert.equal(await ev.evaluate((el) => el.dataset.mark), "same", "the evaluation field was never drawn again");
  // Markup typed into an entry stays text.
  const ob2 = area.locator("[data-oid]").nth(1);
  await ob2.locator('[data-ef="value"]').fill('<img src=x onerror="window.bad=1"> 4 מתוך 5');
  await ob2.locator('[data-ef="value"]').press("Enter");
  assert.equal(await ob2.locator("[data-elog] .ev").first().textContent(), '<img src=x onerror="window.bad=1"> 4 מתוך 5');
  assert.equal(await page.evaluate(() => window.bad), undefined);
  d = await h.waitData(app, (x) => readObj(x, 0, 0).status === "done" && readObj(x, 0, 2).status === "");
  assert.equal(readObj(d, 0, 1).status, "progress");

  await quiet(page);
  await ob.scrollIntoViewIfNeeded();
  await h.shot(page, "year-objective-chart", { clip: await ob.boundingBox() });

  // The mid-year meeting, reached from the section list, then the year-end
  // one with the area summaries.
  await page.click('#secs [data-jump="rv"]');
  await page.waitForFunction(() => { const r = document.getElementById("rvSec").getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; });
  await page.click('[data-rvadd="mid"]');
  const mid = page.locator("#rvSec [data-rvid]").first();
  assert.equal(await mid.locator('[data-rf="date"]').inputValue(), await page.evaluate(() => Core.ymd()));
  await mid.locator('[data-rf="date"]').fill("2027-02-10");
  await mid.locator('[data-rf="people"]').fill("מירב כהן, יואב המחנך");
  await mid.locator('[data-rf="parents"]').check();
  await mid.locator('[data-rf="summary"]').fill("נועה התקדמה בשטף הקריאה.");
  await mid.locator('[data-rf="decisions"]').fill("ממשיכים בקריאה חוזרת פעמיים בשבוע.");
  await page.click('[data-rvadd="end"]');
  const end = page.locator("#rvSec [data-rvid]").nth(1);
  assert.equal(await end.locator("[data-asumm]").count(), PLAN.areas.length, "the year-end meeting offers every area's summary");
  await end.locator("[data-asumm]").first().fill("השנה נועה הגיעה לקריאה שוטפת.");
  assert.equal(await area.locator('[data-af="summary"]').inputValue(), "השנה נועה הגיעה לקריאה שוטפת.", "the area shows the same summary");
  // An area removed leaves the meeting's list of summaries; the text typed stays.
  await page.locator("#areas [data-aid]").last().locator("[data-arm]").click();
  await page.click("#askYes");
  await page.waitForFunction(() => document.querySelectorAll('#rvSec [data-rvkind="end"] [data-asumm]').length === 2);
  assert.equal(await end.locator("[data-asumm]").first().inputValue(), "השנה נועה הגיעה לקריאה שוטפת.");
  await quiet(page);
  await page.evaluate(() => document.getElementById("rvSec").scrollIntoView());
  await h.shot(page, "year-meetings", { clip: await page.locator("#rvSec").boundingBox() });
  await end.locator("[data-rvrm]").click();
  // One meeting stored, and the summary typed after the second one was added:
  // only the data after the removal holds both (before it, one meeting and no summary).
  d = await h.waitData(app, (x) => x.students[0].reviews.length === 1 && x.students[0].reviews[0].decisions.length > 5 &&
    x.students[0].areas[0].summary !== "");
  assert.deepEqual(d.students[0].reviews.map((r) => [r.kind, r.date, r.people, r.parents]),
    [["mid", "2027-02-10", "מירב כהן, יואב המחנך", true]]);
  assert.equal(d.students[0].areas[0].summary, "השנה נועה הגיעה לקריאה שוטפת.");

  // The progress report: a reader of the preview.
  await page.click('[data-out="pv"]');
  await page.check('input[name="pvV"][value="progress"]');
  assert.equal(await page.textContent("#pvTitle"), "👁 כך ייראה דוח ההתקדמות");
  const frame = page.frameLocator("#pv");
  await frame.locator(".po").first().waitFor();
  assert.equal(await frame.locator(".po").count(), 5);
  assert.equal(await frame.locator(".po svg circle").count(), 3, "the chart in the report");

  // As a PDF: the statuses, the values and the meeting are in its text.
  const want = ["הושג", "בתהליך", "30 מילים בדקה", "כמעט 45 מילים", "קוראת בביטחון", "קוראת ברצף", "הושגו 1 מתוך 3",
    "פגישת אמצע שנה", "ממשיכים בקריאה חוזרת", "השנה נועה הגיעה לקריאה שוטפת", "דוח התקדמות"];
  await page.click("#pvPdf");
  await waitToast(page, "קובץ ה-PDF", 150000);
  const pdf = path.join(docs, "דוח התקדמות - נועה לוי - כיתה ד׳.pdf");
  assert.ok(fs.existsSync(pdf), "the report's PDF: " + fs.readdirSync(docs));
  assert.deepEqual(missing(pdfText(pdf), want), []);
  execFileSync("pdftoppm", ["-png", "-r", "60", pdf, path.join(h.ARTIFACTS, "year-report-pdf")]);

  // As Word: the chart is a picture in the package, and LibreOffice reads the rest.
  await page.click("#pvWord");
  await waitToast(page, "קובץ ה-Word", 150000);
  const docx = path.join(docs, "דוח התקדמות - נועה לוי - כיתה ד׳.docx");
  const list = execFileSync("unzip", ["-l", docx], { encoding: "utf8" });
  const pics = list.split("\n").filter((l) => /word\/media\/\w+\.png/.test(l));
  assert.equal(pics.length, 1, "one chart picture: " + list);
  const png = execFileSync("unzip", ["-p", docx, pics[0].trim().split(/\s+/).pop()]);
  assert.equal(png.subarray(1, 4).toString(), "PNG");
  assert.ok(png.length > 2000, "a drawn chart, not an empty picture: " + png.length);
  const prof = fs.mkdtempSync(path.join(tmp, "lo-"));
  const conv = path.join(tmp, "conv");
  execFileSync("soffice", ["--headless", "--infilter=MS Word 2007 XML", "-env:UserInstallation=file://" + prof,
    "--convert-to", "pdf", "--outdir", conv, docx], { stdio: "ignore", timeout: 120000 });
  const back = path.join(conv, path.basename(docx, ".docx") + ".pdf");
  assert.ok(fs.existsSync(back), "LibreOffice converted the Word file");
  assert.deepEqual(missing(pdfText(back), want), []);
  execFileSync("pdftoppm", ["-png", "-r", "60", back, path.join(h.ARTIFACTS, "year-report-word")]);

  // The integrative form's year columns, and its template of the report.
  await page.click('[data-close="pvDlg"]');
  await page.evaluate(() => { Editor.setSettings(Object.assign({}, Editor.data().set, { tpl: "int" }), true); });
  await page.click('[data-out="pv"]');
  await page.check('input[name="pvV"][value="plan"]');
  const row = frame.locator("table.im tbody tr").first();
  await row.waitFor();
  const cells = await row.locator("td").allTextContents();
  assert.match(cells[cells.length - 3], /קוראת ברצף[\s\S]*אחרון: 10\.01\.2027 · כמעט 45 מילים · קוראת בביטחון/, "הערכה מעצבת");
  assert.match(cells[cells.length - 2], /^הושג/, "הערכה מסכמת");
  await page.check('input[name="pvV"][value="progress"]');
  await frame.locator(".ip .po").first().waitFor();
  assert.equal(await frame.locator(".ih b").textContent(), "תח״י אינטגרטיבי");
  assert.equal(await frame.locator(".po svg").count(), 1);
  await quiet(page);
  await h.shot(page, "year-report-int-preview");
  assert.deepEqual(page.errors, [], "no script errors");
  await page.context().close();
});
