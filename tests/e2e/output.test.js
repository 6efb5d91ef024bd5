// Output, settings and backups in the real program: readiness messages, the
// preview of both templates, print through the print window, PDF and Word
// saved into Documents and read back by real readers, the school logo, daily
// backups restored, backup files saved and opened, files that are not backups.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");
const h = require("./helpers/app.js");

const fixture = (f) => JSON.parse(fs.readFileSync(path.join(h.ROOT, "tests/fixtures/plans", f + ".json"), "utf8"));
const FULL = fixture("full");   // areas: read (3 objectives), math (2), attn (0)
const MIXED = fixture("mixed"); // integrative template with its own title and logo
const MATH = require(path.join(h.ROOT, "web/lib.js")).DOMAINS.find((d) => d.id === "math").n;

let app, browser, docs, tmp;
before(async () => { ({ app, browser, docs, tmp } = await h.startOutput("pravik-out-")); });
after(() => h.endOutput({ app, browser, tmp }));

const { words, pdfText } = h;
function hasWords(text, phrase) { const have = words(text); return [...words(phrase)].every((w) => have.has(w)); }
function pdfLandscape(f) {
  const [w, hh] = /^Page size:\s+([\d.]+) x ([\d.]+)/m.exec(execFileSync("pdfinfo", [f], { encoding: "utf8" })).slice(1).map(Number);
  return w > hh;
}

function plans(list, set) { return { v: 1, students: list, cur: list.length ? list[0].id : "", set: set || {} }; }
async function fresh(data) {
  if (data) app.writeData(data);
  else { try { fs.unlinkSync(app.dataPath); } catch (e) { /* none yet */ } }
  return h.openMain(browser, app);
}
async function done(page) {
  assert.deepEqual(page.errors, [], "no script errors");
  await page.context().close();
}
const toast = (page) => page.evaluate(() => ({
  shown: !document.getElementById("toast").hidden,
  text: document.getElementById("toastText").textContent,
  bad: document.getElementById("toast").classList.contains("bad"),
  btns: [...document.querySelectorAll("#toastBtns button")].map((b) => b.textContent),
}));
async function waitToast(page, text, ms = 5000) {
  try {
    await page.waitForFunction((t) => !document.getElementById("toast").hidden &&
      document.getElementById("toastText").textContent.indexOf(t) >= 0, text, { timeout: ms });
  } catch (e) {
    throw new Error("no message \"" + text + "\"; showing: " + JSON.stringify(await toast(page)));
  }
  return toast(page);
}
// An output button; when the check before output finds faults, the teacher goes on.
async function outClick(page, sel) {
  await page.click(sel);
  if (await page.isVisible("#chkDlg")) await page.click("#chkGo");
}
// Hides the message strip before a screenshot.
const quiet = (page) => page.evaluate(() => { document.getElementById("toast").hidden = true; });
// The preview frame's own document.
const pvDoc = (page, fn) => page.evaluate(fn);

function browserLog() {
  try { return fs.readFileSync(path.join(app.home, "fake-browser.sh.log"), "utf8"); } catch (e) { return ""; }
}
function outFiles(ext) { try { return fs.readdirSync(docs).filter((n) => n.endsWith(ext)); } catch (e) { return []; } }

test("readiness: no plan, no name, no area stop the output; an area with fewer than 3 objectives only warns", async () => {
  const page = await fresh(null);
  // No plan at all: the output button makes one and shows nothing.
  await page.click("#pvBtn");
  await page.waitForFunction(() => Editor.data().students.length === 1 && document.activeElement.id === "fName");
  assert.equal(await page.isVisible("#pvDlg"), false);

  const rows = [
    { plan: { name: "  ", g: "m", areas: [FULL.student.areas[0]] }, msg: "קודם כותבים את שם התלמיד.", bad: true, out: false, focus: "fName" },
    { plan: { name: "", g: "f" }, msg: "קודם כותבים את שם התלמידה.", bad: true, out: false, focus: "fName" },
    { plan: { name: "רותם", areas: [] }, msg: "קודם מוסיפים לפחות תחום אחד.", bad: true, out: false },
    { plan: FULL.student, msg: "שימו לב: בתחום \"" + MATH + "\" יש פחות מ-3 יעדים.", bad: false, out: true },
  ];
  for (const r of rows) {
    await page.evaluate((p) => {
      const s = Core.student(p);
      Editor.replace(Object.assign({}, Editor.data(), { students: [s], cur: s.id }), true);
      PlanList.drawAll();
    }, r.plan);
    // A stopped output stops every button; a ready plan is only previewed here.
    const buttons = r.out ? ["#pvBtn"] : ["#pvBtn", "#printBtn", "#wordBtn", '[data-out="pdf"]'];
    for (const btn of buttons) {
      await page.evaluate(() => { document.getElementById("toast").hidden = true; document.activeElement.blur(); });
      const sent = [];
      const onReq = (q) => { if (/\/api\/(print|pdf|docx)$/.test(q.url())) sent.push(q.url()); };
      page.on("request", onReq);
      await page.click(btn);
      const t = await waitToast(page, r.msg);
      await page.waitForTimeout(100);
      page.off("request", onReq);
      assert.deepEqual([t.text, t.bad], [r.msg, r.bad], btn);
      assert.deepEqual(sent, [], btn + " sends nothing: " + r.msg);
      if (r.focus) assert.equal(await page.evaluate(() => document.activeElement.id), r.focus, btn);
      assert.equal(await page.isVisible("#pvDlg"), r.out, btn + " " + r.msg);
      if (r.out) await page.click('#pvDlg [data-close="pvDlg"]');
    }
  }
  // The output name: forbidden characters become blanks, the grade is added.
  const names = await page.evaluate(() => {
    const rename = (ch) => { const s = Editor.plan(); Editor.update(s, Object.assign({}, s, ch), true); };
    rename({ name: "דנה/כהן: \"ב\"" });
    const a = Output.fname();
    rename({ grade: "", name: "a\\b*c?d<e>f|g" });
    return [a, Output.fname()];
  });
  assert.deepEqual(names, ["תח״י - דנה כהן   ב  - כיתה ד׳", "תח״י - a b c d e f g"]);
  await h.waitData(app, (d) => d.students[0].name === "a\\b*c?d<e>f|g");
  await done(page);
});

test("preview: the whole standard page, landscape or upright, then the integrative form; screenshots", async () => {
  const page = await fresh(plans([FULL.student], FULL.set));
  await page.click("#pvBtn");
  await page.locator("#pvDlg").waitFor();
  const std = await pvDoc(page, () => {
    const f = document.getElementById("pv"), d = f.contentDocument;
    return {
      src: f.srcdoc.slice(0, 80), lang: d.documentElement.lang, dir: d.documentElement.dir, charset: d.characterSet,
      title: d.title, css: d.querySelector("head style").textContent.slice(0, 60),
      pages: d.querySelectorAll(".pg").length, width: d.querySelector(".pg").style.width, text: d.body.innerText,
      frameH: f.getBoundingClientRect().height, winH: window.innerHeight,
    };
  });
  assert.match(std.src, /^<!DOCTYPE html><html lang="he" dir="rtl">/);
  assert.deepEqual([std.lang, std.dir, std.charset, std.title], ["he", "rtl", "UTF-8", "תח״י - נועה לוי"]);
  assert.match(std.css, /size:A4 landscape/);
  assert.equal(std.width, "297mm");
  assert.ok(std.text.includes("נועה לוי") && std.text.includes("קריאה"), "the plan is in the frame");
  assert.ok(std.frameH >= 0.7 * std.winH - 1, "frame at least 70% of the window height");
  assert.deepEqual(await h.axe(page, "preview"), []);
  await quiet(page);
  await h.shot(page, "output-preview-std");

  // The preview keeps the plan as it was when it opened.
  const rename = (name) => page.evaluate((n) => { const s = Editor.plan(); Editor.update(s, Core.plan.setDetail(s, "name", n), true); }, name);
  await rename("שם אחר");
  assert.ok((await pvDoc(page, () => document.getElementById("pv").contentDocument.body.innerText)).includes("נועה לוי"));
  await rename("נועה לוי");
  await page.keyboard.press("Escape");

  // Upright through the settings dialog.
  await page.click("#setBtn");
  await page.locator("#setDlg").waitFor();
  await page.click('#sWide label:has(input[value="0"])');
  await page.click("#sSave");
  await page.click('[data-out="pv"]');
  await page.locator("#pvDlg").waitFor();
  const up = await pvDoc(page, () => {
    const d = document.getElementById("pv").contentDocument;
    return { css: d.querySelector("head style").textContent.slice(0, 60), width: d.querySelector(".pg").style.width };
  });
  assert.match(up.css, /size:A4 portrait/);
  assert.equal(up.width, "210mm");
  await page.keyboard.press("Escape");

  // The integrative form with the settings' title: a page per area and a closing page, always landscape.
  await page.click("#setBtn");
  await page.click('#sTpl label:has(input[value="int"])');
  await page.fill("#sTitle", "  תוכנית שילוב  ");
  await page.click("#sSave");
  assert.deepEqual(await page.evaluate(() => [Editor.data().set.tpl, Editor.data().set.title, Editor.data().set.wide]), ["int", "תוכנית שילוב", false]);
  await page.click("#pvBtn");
  await page.locator("#pvDlg").waitFor();
  const int = await pvDoc(page, () => {
    const d = document.getElementById("pv").contentDocument;
    return {
      css: d.querySelector("head style").textContent.slice(0, 60), pages: d.querySelectorAll(".ip").length,
      heads: [...d.querySelectorAll(".ip .ih b")].map((b) => b.textContent), std: d.querySelectorAll(".pg").length,
    };
  });
  assert.match(int.css, /size:A4 landscape/);
  assert.equal(int.pages, FULL.student.areas.length + 1);
  assert.equal(int.std, 0);
  assert.ok(int.heads.length === int.pages && int.heads.every((t) => t === "תוכנית שילוב"), JSON.stringify(int.heads));
  await quiet(page);
  await h.shot(page, "output-preview-int");
  await h.waitData(app, (d) => d.set.tpl === "int" && d.set.wide === false);
  await done(page);
});

test("print opens the print window on the job; the page there shows the layout", async () => {
  const page = await fresh(plans([FULL.student], { tpl: "std", wide: true }));
  const before = browserLog();
  // From the preview's own button: the preview closes and the print goes out.
  await page.click("#pvBtn");
  await outClick(page, "#pvPrint");
  const t = await waitToast(page, "נפתח חלון ההדפסה.");
  assert.equal(t.bad, false);
  assert.equal(await page.isVisible("#pvDlg"), false);
  assert.equal(await page.isVisible("#busy"), false, "printing shows no busy layer");
  let url = "";
  for (let i = 0; i < 50 && !url; i++) {
    const m = /(http:\/\/127\.0\.0\.1:\d+\/kit\S*)/.exec(browserLog().slice(before.length));
    if (m) url = m[1]; else await h.sleep(100);
  }
  assert.ok(url.includes("auto=1"), "the print window prints by itself: " + url);
  const kit = await page.context().newPage();
  await kit.goto(url.replace(/([?&])auto=1&?/, "$1"));
  assert.equal(await kit.title(), "תח״י - נועה לוי");
  assert.equal(await kit.locator(".pg").count(), 1);
  assert.ok((await kit.innerText("body")).includes("נועה לוי"));

  // The integrative form with a logo reaches the print window too.
  const logo = await page.evaluate(() => {
    const c = document.createElement("canvas");
    c.width = 40; c.height = 20;
    c.getContext("2d").fillRect(0, 0, 40, 20);
    Editor.setSettings(Core.settings({ tpl: "int", wide: false, title: "טופס בית הספר", logo: c.toDataURL("image/png") }), true);
    return Editor.data().set.logo;
  });
  const seen = browserLog().length;
  await outClick(page, "#printBtn");
  await waitToast(page, "נפתח חלון ההדפסה.");
  let url2 = "";
  for (let i = 0; i < 50 && !url2; i++) {
    const m = /(http:\/\/127\.0\.0\.1:\d+\/kit\S*)/.exec(browserLog().slice(seen));
    if (m) url2 = m[1]; else await h.sleep(100);
  }
  await kit.goto(url2.replace(/([?&])auto=1&?/, "$1"));
  assert.equal(await kit.locator(".ip").count(), FULL.student.areas.length + 1);
  assert.deepEqual(await kit.locator(".ih img").evaluateAll((l) => [...new Set(l.map((i) => i.getAttribute("src")))]), [logo]);
  assert.equal(await kit.locator(".ih b").first().textContent(), "טופס בית הספר");
  await kit.close();
  await done(page);
});

test("PDF and Word: busy layer, saved into Documents, messages with the folder button; readers find the pupil", async () => {
  const page = await fresh(plans([FULL.student], { tpl: "std", wide: true }));
  const folderCalls = [];
  page.on("request", (q) => { if (q.url().endsWith("/api/folder")) folderCalls.push(q.postData()); });

  // Every showing of the busy layer, with its text.
  await page.evaluate(() => {
    window.busyShown = [];
    new MutationObserver(() => {
      const b = document.getElementById("busy");
      if (!b.hidden) window.busyShown.push(document.getElementById("busyText").textContent);
    }).observe(document.getElementById("busy"), { attributes: true, attributeFilter: ["hidden"] });
  });
  const busyShown = () => page.evaluate(() => window.busyShown.splice(0));

  await outClick(page, '[data-out="pdf"]');
  let t = await waitToast(page, "קובץ ה-PDF", 150000);
  assert.equal(t.text, "קובץ ה-PDF נשמר בתיקייה \"מסמכים\\Pravik\" ונפתח.");
  assert.deepEqual([t.bad, t.btns], [false, ["📁 לתיקייה"]]);
  assert.equal(await page.isVisible("#busy"), false);
  assert.deepEqual(await busyShown(), ["מכינים PDF..."]);
  const pdf = path.join(docs, "תח״י - נועה לוי - כיתה ד׳.pdf");
  assert.ok(fs.existsSync(pdf), "PDF in the output folder: " + outFiles(".pdf"));
  assert.ok(hasWords(pdfText(pdf), "נועה לוי"), "pdftotext finds the name");
  assert.equal(pdfLandscape(pdf), true);
  await page.click("#toastBtns button");
  await page.waitForFunction(() => document.getElementById("toast").hidden);
  for (let i = 0; i < 20 && !folderCalls.length; i++) await h.sleep(50);
  assert.deepEqual(folderCalls, ["{}"]);

  await outClick(page, "#wordBtn");
  t = await waitToast(page, "קובץ ה-Word", 150000);
  assert.equal(t.text, "קובץ ה-Word נשמר בתיקייה \"מסמכים\\Pravik\" ונפתח.");
  assert.deepEqual([t.bad, t.btns], [false, ["📁 לתיקייה"]]);
  assert.equal(await page.isVisible("#busy"), false);
  assert.deepEqual(await busyShown(), ["מכינים קובץ Word..."]);
  const docx = path.join(docs, "תח״י - נועה לוי - כיתה ד׳.docx");
  assert.ok(fs.existsSync(docx), "Word file in the output folder: " + outFiles(".docx"));
  const prof = fs.mkdtempSync(path.join(tmp, "lo-"));
  const conv = path.join(tmp, "conv");
  execFileSync("soffice", ["--headless", "--infilter=MS Word 2007 XML", "-env:UserInstallation=file://" + prof,
    "--convert-to", "pdf", "--outdir", conv, docx], { stdio: "ignore", timeout: 120000 });
  const back = path.join(conv, path.basename(docx, ".docx") + ".pdf");
  assert.ok(fs.existsSync(back) && fs.statSync(back).size > 500, "LibreOffice made a PDF of the Word file");
  assert.ok(hasWords(pdfText(back), "נועה לוי"));
  assert.equal(pdfLandscape(back), true, "the Word file is landscape");

  // Upright in the settings: the PDF follows.
  await page.evaluate(() => { Editor.setSettings(Object.assign({}, Editor.data().set, { wide: false }), true); });
  await outClick(page, '[data-out="pdf"]');
  await waitToast(page, "קובץ ה-PDF", 150000);
  const pdf2 = path.join(docs, "תח״י - נועה לוי - כיתה ד׳ (2).pdf");
  assert.ok(fs.existsSync(pdf2));
  assert.equal(pdfLandscape(pdf2), false);
  // The integrative form is always landscape.
  await page.evaluate(() => { Editor.setSettings(Object.assign({}, Editor.data().set, { tpl: "int" }), true); });
  await outClick(page, '[data-out="pdf"]');
  await waitToast(page, "קובץ ה-PDF", 150000);
  const pdf3 = path.join(docs, "תח״י - נועה לוי - כיתה ד׳ (3).pdf");
  assert.equal(pdfLandscape(pdf3), true);
  assert.ok(hasWords(pdfText(pdf3), "הערות ושינויים משמעותיים במהלך השנה"), "the closing page of the integrative form");

  // A failing export: the busy layer goes away and the server's message shows in the error style.
  await page.route("**/api/docx", (r) => r.fulfill({ status: 400, contentType: "application/json",
    body: JSON.stringify({ error: "שמירת קובץ ה-Word לא הצליחה" }) }));
  await outClick(page, "#wordBtn");
  t = await waitToast(page, "שמירת קובץ ה-Word לא הצליחה");
  assert.equal(t.bad, true);
  assert.equal(await page.isVisible("#busy"), false);
  await done(page);
});

// Pictures for the logo chooser, drawn by ImageMagick.
function picture(name, w, hh) {
  const f = path.join(tmp, name);
  execFileSync("convert", ["-size", `${w}x${hh}`, "gradient:#1d3a7a-#f0c04f", f]);
  return f;
}
const pngSize = (url) => {
  const b = Buffer.from(url.slice("data:image/png;base64,".length), "base64");
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
};

test("logo: scaled to 600 px on its longer side as PNG, small kept, the same file twice, bad file, cancel, remove", async () => {
  const page = await fresh(plans([MIXED.student], { tpl: "int", title: "שילוב", logo: "" }));
  const wide = picture("wide.png", 1200, 300);
  const small = picture("small.jpg", 100, 100);
  const bad = path.join(tmp, "bad.png");
  fs.writeFileSync(bad, "not a picture");
  const choose = async (file) => {
    const [fc] = await Promise.all([page.waitForEvent("filechooser"), page.click("#sLogoBtn")]);
    await fc.setFiles(file);
  };
  const work = () => page.evaluate(() => ({ src: document.getElementById("sLogoPv").getAttribute("src") || "",
    shown: !document.getElementById("sLogoPv").hidden, x: !document.getElementById("sLogoX").hidden }));

  await page.click("#setBtn");
  await page.locator("#setDlg").waitFor();
  await page.waitForFunction(() => document.activeElement.id === "sSchool");
  assert.deepEqual(await work(), { src: "", shown: false, x: false });

  // A JPEG of 100 by 100 keeps its size and becomes PNG.
  await choose(small);
  await page.waitForFunction(() => !document.getElementById("sLogoPv").hidden);
  let w = await work();
  assert.ok(w.src.startsWith("data:image/png;base64,") && w.x);
  assert.deepEqual(pngSize(w.src), [100, 100]);

  // Removed, then the same file chosen twice in a row: loaded both times.
  await page.click("#sLogoX");
  assert.deepEqual(await work(), { src: "", shown: false, x: false });
  await choose(wide);
  await page.waitForFunction(() => !document.getElementById("sLogoPv").hidden);
  await page.click("#sLogoX");
  await choose(wide);
  await page.waitForFunction(() => !document.getElementById("sLogoPv").hidden);
  w = await work();
  assert.deepEqual(pngSize(w.src), [600, 150]);
  await h.shot(page, "output-settings");
  assert.deepEqual(await h.axe(page, "settings"), []);

  // Not a picture: the message, and the working copy stays.
  await choose(bad);
  const t = await waitToast(page, "לא הצלחנו לקרוא את התמונה. נסו קובץ PNG או JPG.");
  assert.equal(t.bad, true);
  assert.equal((await work()).src, w.src);

  // Cancel: nothing stored, and the dialog opens again on the stored (empty) logo.
  await page.click('#setDlg .foot [data-close="setDlg"]');
  await page.waitForTimeout(700);
  assert.equal(await page.evaluate(() => Editor.data().set.logo), "");
  assert.equal(app.readData().set.logo, "");
  await page.click("#setBtn");
  assert.deepEqual(await work(), { src: "", shown: false, x: false });

  // Saved: stored as 600 by 150 and shown in every integrative page head.
  await choose(wide);
  await page.waitForFunction(() => !document.getElementById("sLogoPv").hidden);
  await page.click("#sSave");
  assert.equal((await waitToast(page, "ההגדרות נשמרו.")).bad, false);
  const stored = await h.waitData(app, (d) => d.set.logo.length > 0);
  assert.deepEqual(pngSize(stored.set.logo), [600, 150]);
  await page.click("#pvBtn");
  await page.locator("#pvDlg").waitFor();
  const heads = await pvDoc(page, () => [...document.getElementById("pv").contentDocument.querySelectorAll(".ih img")]
    .map((i) => [i.naturalWidth, i.naturalHeight, i.getAttribute("src").length]));
  assert.equal(heads.length, MIXED.student.areas.length + 1);
  for (const hd of heads) assert.deepEqual(hd, [600, 150, stored.set.logo.length]);
  await page.keyboard.press("Escape");

  // Cancel after choosing another picture keeps the stored logo.
  await page.click("#setBtn");
  assert.equal((await work()).src, stored.set.logo);
  await choose(small);
  await page.waitForFunction((s) => document.getElementById("sLogoPv").getAttribute("src") !== s, stored.set.logo);
  await page.keyboard.press("Escape");
  await page.waitForTimeout(700);
  assert.equal(await page.evaluate(() => Editor.data().set.logo), stored.set.logo);
  assert.equal(app.readData().set.logo, stored.set.logo);

  // The Word file of the integrative form carries the logo picture.
  await outClick(page, "#wordBtn");
  await waitToast(page, "קובץ ה-Word", 150000);
  const docx = path.join(docs, outFiles(".docx").find((n) => n.includes("איתי ברק")));
  const list = execFileSync("unzip", ["-l", docx], { encoding: "utf8" });
  assert.match(list, /word\/media\/\S+\.png/);
  await done(page);
});

test("backups: the list newest first, restore with its confirmation replaces plans and current plan, the settings when asked", async () => {
  const bdir = path.join(app.cfgDir, "backups");
  fs.rmSync(bdir, { recursive: true, force: true });
  const page = await fresh(plans([Object.assign({}, FULL.student, { id: "now1", name: "היום" })], { school: "חדש" }));
  await page.click("#backupBtn");
  await page.locator("#backupDlg").waitFor();
  await page.locator("#blist .hint").waitFor();
  assert.equal(await page.textContent("#blist"), "עוד אין גיבויים. הגיבוי הראשון נשמר אחרי השינוי הראשון.");
  await page.keyboard.press("Escape");

  fs.mkdirSync(bdir, { recursive: true });
  const old = { v: 1, students: [{ id: "a1", name: "אורי" }, { id: "b2", name: "בתיה", areas: [{ d: "read" }] }], cur: "b2",
    set: { school: "ישן", tpl: "int", title: "אז" } };
  fs.writeFileSync(path.join(bdir, "data-2026-03-05.json"), JSON.stringify(old));
  fs.writeFileSync(path.join(bdir, "data-2025-12-31.json"), JSON.stringify(plans([{ id: "z", name: "ישן מאוד" }])));
  await page.click("#backupBtn");
  await page.locator("#blist .bk").first().waitFor();
  // Files copied in today: their day without a time of another day.
  assert.deepEqual(await page.locator("#blist .bk span").allTextContents(), ["05.03.2026", "31.12.2025"]);
  assert.deepEqual(await page.locator("#blist [data-bk]").evaluateAll((l) => l.map((b) => [b.dataset.bk, b.textContent])),
    [["2026-03-05", "↩ שחזור"], ["2025-12-31", "↩ שחזור"]]);
  await h.shot(page, "output-backups");
  assert.deepEqual(await h.axe(page, "backups"), []);

  // The confirmation; cancelling changes nothing.
  await page.click('[data-bk="2026-03-05"]');
  await page.locator("#rsDlg").waitFor();
  assert.equal(await page.textContent("#rsTitle"), "לחזור לגיבוי מ-05.03.2026?");
  assert.equal(await page.textContent("#rsText"), "כל התוכניות שיש עכשיו (תוכנית אחת) יוחלפו. במקומן יבואו 2 תוכניות מהגיבוי. " +
    "לפני כן נשמרת נקודה ב\"היסטוריה\", ואפשר לחזור ממנה למה שיש עכשיו.");
  assert.equal(await page.textContent("#rsYes"), "כן, לשחזר");
  assert.equal(await page.isChecked("#rsSet"), false);
  await page.click('#rsDlg .foot [data-close="rsDlg"]');
  assert.equal(await page.evaluate(() => Editor.data().students[0].name), "היום");

  await page.click('[data-bk="2026-03-05"]');
  await page.check("#rsSet");
  await page.click("#rsYes");
  await page.locator("#backupDlg").waitFor({ state: "hidden" });
  const d = await h.waitData(app, (x) => x.students.length === 2);
  assert.deepEqual([d.cur, d.set.school, d.set.tpl, d.set.title, d.students.map((s) => s.name)],
    ["b2", "ישן", "int", "אז", ["אורי", "בתיה"]]);
  assert.deepEqual(await page.locator("#sl .si b").allTextContents(), ["אורי", "בתיה"]);
  assert.equal(await page.inputValue("#fName"), "בתיה");

  // A day that is gone: the server's message in the error style. The list
  // shown is the one drawn now, not the one left from before, whose drawing
  // could come after the file is gone.
  await page.evaluate(() => { document.getElementById("blist").textContent = ""; });
  await page.click("#backupBtn");
  await page.locator("#blist .bk").first().waitFor();
  fs.unlinkSync(path.join(bdir, "data-2025-12-31.json"));
  await page.click('[data-bk="2025-12-31"]');
  const t = await waitToast(page, "לא נמצא");
  assert.deepEqual([t.text, t.bad], ["לא נמצא", true]);
  assert.equal(await page.isVisible("#rsDlg"), false);
  await done(page);
});

test("backup file: saved with today's name, opened adds its plans, opened again says they are here; not a backup refused", async () => {
  const A = Object.assign({}, FULL.student, { id: "pA", name: "אלה" });
  const B = { id: "pB", name: "בני", areas: [{ id: "ar1", d: "math", objs: [{ id: "o1", t: "יעד" }] }] };
  const page = await fresh(plans([A, B], { school: "בית ספר הקובץ" }));
  for (const f of outFiles(".pravik")) fs.unlinkSync(path.join(docs, f));

  await page.click("#backupBtn");
  await page.click("#kSave");
  const t = await waitToast(page, "קובץ הגיבוי נשמר");
  assert.deepEqual([t.text, t.bad], ["קובץ הגיבוי נשמר בתיקייה \"מסמכים\\Pravik\".", false]);
  const n = new Date(), two = (x) => String(x).padStart(2, "0");
  const name = `גיבוי תח״י ${two(n.getDate())}-${two(n.getMonth() + 1)}-${n.getFullYear()}.pravik`;
  assert.deepEqual(outFiles(".pravik"), [name]);
  const file = path.join(docs, name);
  const saved = JSON.parse(fs.readFileSync(file, "utf8"));
  assert.deepEqual(saved.students.map((s) => s.id), ["pA", "pB"]);
  assert.equal(saved.set.school, "בית ספר הקובץ");
  assert.equal(await page.evaluate(() => Backups.backupName(new Date(2026, 2, 5))), "גיבוי תח״י 05-03-2026");
  await page.context().close();

  // On another computer: one plan of its own, then the file opened twice.
  const page2 = await fresh(plans([{ id: "pC", name: "כרמל" }], { school: "שלי" }));
  const open = async (f) => {
    await page2.click("#backupBtn");
    const [fc] = await Promise.all([page2.waitForEvent("filechooser"), page2.click("#kOpen")]);
    await fc.setFiles(f);
  };
  await open(file);
  await page2.locator("#rsDlg").waitFor();
  assert.equal(await page2.textContent("#rsTitle"), "להוסיף 2 תוכניות מהקובץ?");
  assert.equal(await page2.textContent("#rsText"), "התוכניות מהקובץ יתווספו למה שיש עכשיו, ושום דבר לא יימחק. אפשר לחזור למה שהיה לפני כן מ\"היסטוריה\".");
  assert.equal(await page2.textContent("#rsYes"), "➕ להוסיף");
  await page2.click("#rsYes");
  await page2.locator("#backupDlg").waitFor({ state: "hidden" });
  let d = await h.waitData(app, (x) => x.students.length === 3);
  assert.deepEqual(d.students.map((s) => s.id), ["pC", "pA", "pB"]);
  assert.deepEqual([d.cur, d.set.school], ["pA", "שלי"]);

  // The same file again: nothing is added twice.
  await open(file);
  const again = await waitToast(page2, "כבר כאן");
  assert.deepEqual([again.text, again.bad], ["כל התוכניות של הקובץ הזה כבר כאן.", false]);
  await page2.waitForTimeout(700);
  assert.equal(app.readData().students.length, 3);
  assert.deepEqual(await page2.locator("#sl .si b").allTextContents(), ["כרמל", "אלה", "בני"]);

  // A file whose ids are taken by other plans: those get fresh ids, their inner ids kept.
  const other = path.join(tmp, "other.pravik");
  fs.writeFileSync(other, JSON.stringify({ v: 1, students: [Object.assign({}, B, { name: "בני 2" })] }));
  await page2.keyboard.press("Escape");
  await open(other);
  await page2.click("#rsYes");
  d = await h.waitData(app, (x) => x.students.length === 4);
  const ids = d.students.map((s) => s.id);
  assert.deepEqual(d.students.map((s) => s.name), ["כרמל", "אלה", "בני", "בני 2"]);
  assert.equal(new Set(ids).size, 4, "fresh ids: " + ids);
  assert.equal(d.cur, ids[3]);
  assert.deepEqual([d.students[3].areas[0].id, d.students[3].areas[0].objs[0].id], ["ar1", "o1"], "inner ids are kept");
  await page2.waitForFunction(() => document.getElementById("fName").value === "בני 2");

  // Not backups: valid JSON without plans, and plain text.
  const cases = [["empty.json", JSON.stringify({ students: [], set: { school: "x" } })], ["notes.pravik", "שלום, זה לא גיבוי"]];
  for (const [fn, body] of cases) {
    const f = path.join(tmp, fn);
    fs.writeFileSync(f, body);
    await page2.keyboard.press("Escape");
    await open(f);
    const r = await waitToast(page2, "הקובץ הזה לא נראה כמו גיבוי של התוכנה.");
    assert.equal(r.bad, true, fn);
    assert.equal(await page2.isVisible("#rsDlg"), false, fn);
    assert.equal(await page2.evaluate(() => Editor.data().students.length), 4, fn);
  }
  await done(page2);
});

test("the check before output: an incomplete plan's faults, each button at its field, going on still puts it out; " +
  "the parents' page and a staff page as PDF and Word", async () => {
  const bad = JSON.parse(JSON.stringify(FULL.student));
  bad.to = "";
  bad.idn = "123456789";          // the check digit should be 2
  bad.areas[0].objs[0].m = "";
  bad.areas[0].objs[1].when = "";
  bad.areas[1].objs[1].t = bad.areas[1].objs[0].t = "לשלוף עובדות חיבור וחיסור עד 20 בעל פה";
  const page = await fresh(plans([bad], { tpl: "std", wide: true }));
  // A pair of the reading domain marked as contradicting each other (the library marks such pairs).
  await page.evaluate(() => { LIB.DOMAINS.find((d) => d.id === "read").contra = [[1, 2]]; });
  const sent = [];
  page.on("request", (q) => { if (/\/api\/(print|pdf|docx)$/.test(q.url())) sent.push(q.url()); });

  await page.click('[data-out="pdf"]');
  assert.equal(await page.isVisible("#chkDlg"), true, "the check panel opens instead of the PDF");
  assert.deepEqual(sent, []);
  const faults = await page.evaluate(() => Core.check(Editor.plan()));
  const lines = await page.locator("#chkList li span").allTextContents();
  // The readiness warning of the short area moves into the panel, first and without a button.
  assert.deepEqual(lines, ["שימו לב: בתחום \"" + MATH + "\" יש פחות מ-3 יעדים."].concat(faults.map((f) => f.msg)));
  assert.equal(await page.locator("#chkList li").first().locator("button").count(), 0);
  assert.equal(await page.isVisible("#toast"), false, "no message strip over the panel");
  for (const want of ["חסר סוף תקופת התוכנית", "ספרת הביקורת של מספר הזהות", "ביעד 1 בתחום \"קריאה: פענוח ושטף\" חסר מדד הצלחה",
    "ביעד 2 בתחום \"קריאה: פענוח ושטף\" חסר מועד הערכה", "סומנו יחד חוזקה וקושי שסותרים", "אותו משפט חוזר",
    "קו הבסיס עדיין בנוסח האוטומטי", "ביעד 3 בתחום \"קריאה: פענוח ושטף\" אין אף דרך עבודה"]) {
    assert.ok(lines.some((l) => l.includes(want)), "the panel names: " + want + "\n" + lines.join("\n"));
  }
  await page.locator("#chkDlg .dlg").screenshot({ path: path.join(h.ARTIFACTS, "check-panel.png") });
  assert.deepEqual(await h.axe(page, "check panel"), []);

  // Every button closes the panel and puts the focus in the field that mends the fault.
  for (let i = 0; i < faults.length; i++) {
    if (!(await page.isVisible("#chkDlg"))) await page.click('[data-out="pdf"]');
    await page.locator("#chkList li").nth(i + 1).locator("button").click();
    await page.waitForFunction(() => document.getElementById("chkDlg").hidden);
    await page.waitForFunction(() => document.activeElement && document.activeElement.matches("[data-k], [data-of], [data-om], [data-af], [data-chip]"));
    const at = faults[i].at;
    const got = await page.evaluate(() => {
      const el = document.activeElement, up = (a) => { const x = el.closest("[" + a + "]"); return x ? x.getAttribute(a) : undefined; };
      return { k: el.getAttribute("data-k") || undefined, aid: up("data-aid"), oid: up("data-oid"), of: el.getAttribute("data-of") || undefined,
        om: el.getAttribute("data-om") || undefined, af: el.getAttribute("data-af") || undefined,
        chip: el.getAttribute("data-chip") || undefined, i: el.getAttribute("data-i") || undefined };
    });
    const label = faults[i].msg;
    if (at.k) assert.equal(got.k, at.k, label);
    if (at.aid) assert.equal(got.aid, at.aid, label);
    if (at.oid) assert.equal(got.oid, at.oid, label);
    if (at.sid) assert.equal(got.om, at.sid, label);
    else if (at.oid) assert.equal(got.of, at.f, label);
    else if (at.chip) assert.deepEqual([got.chip, got.i], [at.chip, String(at.i)], label);
    else if (at.f) assert.equal(got.af, at.f, label);
  }
  // Mending from the panel: the identity number field warns until the number is right.
  await page.click('[data-out="pdf"]');
  await page.locator("#chkList li", { hasText: "ספרת הביקורת" }).locator("button").click();
  await page.waitForFunction(() => document.activeElement && document.activeElement.getAttribute("data-k") === "idn");
  assert.match(await page.textContent("#idnHint"), /ספרת הביקורת לא מתאימה/);
  await page.keyboard.press("Control+a");
  await page.keyboard.type("123456782");
  assert.equal(await page.textContent("#idnHint"), "");
  await h.shot(page, "official-details", { fullPage: false });
  assert.deepEqual(await h.axe(page, "official details"), []);

  // The teacher goes on: the PDF is written anyway, with the plan's title and its writer as author.
  await page.click('[data-out="pdf"]');
  assert.equal(await page.isVisible("#chkDlg"), true);
  await page.click("#chkGo");
  await waitToast(page, "קובץ ה-PDF", 150000);
  const pdf = path.join(docs, "תח״י - נועה לוי - כיתה ד׳.pdf");
  const info = execFileSync("pdfinfo", [pdf], { encoding: "utf8" });
  assert.match(info, /^Title:\s+תח״י - נועה לוי$/m);
  assert.match(info, /^Author:\s+מירב כהן$/m);

  // The parents' page and one member's page, from the preview's reader choice, as PDF and Word, in both templates.
  for (const tpl of ["std", "int"]) {
    await page.evaluate((t) => { Editor.setSettings(Object.assign({}, Editor.data().set, { tpl: t }), true); }, tpl);
    await page.click("#pvBtn");
    await page.check('input[name="pvV"][value="parents"]');
    await page.waitForFunction(() => document.getElementById("pv").contentDocument.title.startsWith("דף להורים"));
    await quiet(page);
    await page.screenshot({ path: path.join(h.ARTIFACTS, "preview-parents-" + tpl + ".png") });
    await page.click("#pvPdf");
    assert.equal(await page.isVisible("#chkDlg"), false, "the parents' page is not held by the plan's check");
    await waitToast(page, "קובץ ה-PDF", 150000);
    // The preview stays open, on the same reader, for the Word file.
    assert.equal(await page.isChecked('input[name="pvV"][value="parents"]'), true, "the preview keeps the reader");
    await page.click("#pvWord");
    await waitToast(page, "קובץ ה-Word", 150000);

    await page.check('input[name="pvV"][value="staff"]');
    await page.selectOption("#pvStaff", "staff:s2");
    await page.waitForFunction(() => document.getElementById("pv").contentDocument.querySelectorAll(".sp").length === 1);
    await quiet(page);
    await page.screenshot({ path: path.join(h.ARTIFACTS, "preview-staff-" + tpl + ".png") });
    await page.click("#pvPdf");
    await waitToast(page, "קובץ ה-PDF", 150000);
    await page.click("#pvWord");
    await waitToast(page, "קובץ ה-Word", 150000);
    await page.click("#pvDlg .x");
    // The header's own outputs put out the plan again.
    await page.click("#pvBtn");
    assert.equal(await page.isChecked('input[name="pvV"][value="staff"]'), true, "the preview remembers its reader");
    await page.click("#pvDlg .x");
  }
  const n = (base, k, ext) => path.join(docs, base + (k ? " (" + k + ")" : "") + ext);
  const parents = "דף להורים - נועה לוי - כיתה ד׳", staff = "דפי עבודה - נועה לוי - מחנכת (רונית) - כיתה ד׳";
  for (const k of [0, 2]) {
    const pt = pdfText(n(parents, k, ".pdf"));
    assert.ok(hasWords(pt, "התוכנית של נועה") && hasWords(pt, "בבית אפשר"), "the parents' PDF " + k);
    assert.match(execFileSync("pdfinfo", [n(parents, k, ".pdf")], { encoding: "utf8" }), /^Title:\s+דף להורים - נועה לוי$/m);
    assert.match(execFileSync("pdfinfo", [n(staff, k, ".pdf")], { encoding: "utf8" }), /^Title:\s+דף עבודה - מחנכת \(רונית\) - נועה לוי$/m);
    const st = pdfText(n(staff, k, ".pdf"));
    assert.ok(hasWords(st, "דף עבודה: מחנכת (רונית)") && !hasWords(st, "מורה להוראה מתקנת (מירב כהן)"), "one member's PDF " + k);
    for (const [f, want] of [[n(parents, k, ".docx"), "בבית אפשר"], [n(staff, k, ".docx"), "דף עבודה: מחנכת (רונית)"]]) {
      const xml = execFileSync("unzip", ["-p", f, "word/document.xml"], { encoding: "utf8" });
      assert.ok(xml.includes(want), f);
    }
  }
  await done(page);
});
