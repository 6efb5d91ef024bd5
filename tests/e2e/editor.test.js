// The plan list and the editor in the real program: saving, search, new,
// duplicate, delete, staff, the domain picker, the styled background, plan
// text that holds markup, screenshots and the accessibility check.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./helpers/app.js");

let app, browser;
before(async () => { app = await h.startApp(); app.accept(); browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); if (app) await app.stop(); });

const area = (d, extra) => Object.assign({ d }, extra || {});
const curPlan = (page) => page.evaluate(() => JSON.parse(JSON.stringify(Editor.plan())));
const texts = (page, sel) => page.locator(sel).allTextContents();

async function fresh(fixture, opts) {
  if (fixture) app.writeData(fixture);
  else { try { require("fs").unlinkSync(app.dataPath); } catch (e) { /* none yet */ } }
  return h.openMain(browser, app, opts);
}

test("typing sends one save 500 ms after the last key; closing the window within it still saves", async () => {
  const page = await fresh(null);
  await page.click("#newBtn");
  await page.waitForFunction(() => document.activeElement.id === "fName");
  await h.waitData(app, (d) => d.students.length === 1);
  const sent = [];
  page.on("request", (r) => { if (r.url().endsWith("/api/plan")) sent.push({ at: Date.now(), body: r.postData() }); });
  await page.keyboard.type("אבגדהוזחטי", { delay: 30 });
  const lastKey = Date.now();
  await page.waitForTimeout(1300);
  assert.equal(sent.length, 1, "one save for the burst");
  const lag = sent[0].at - lastKey;
  assert.ok(lag >= 400 && lag < 1000, "sent about 500 ms after the last key, was " + lag);
  // The save carries that plan alone.
  assert.equal(JSON.parse(sent[0].body).plan.name, "אבגדהוזחטי");
  assert.equal(app.readData().students[0].name, "אבגדהוזחטי");
  // Only the list follows the typing; the editor is not redrawn.
  assert.equal(await page.textContent("#sl .si b"), "אבגדהוזחטי");

  await page.keyboard.type(" כהן", { delay: 20 });
  await page.close();
  await h.waitData(app, (d) => d.students[0].name === "אבגדהוזחטי כהן", 3000);
  await page.context().close();
});

test("search by name, grade or school; the count shows all plans; list lines", async () => {
  const page = await fresh({ students: [
    { name: "דנה כהן", grade: "ב׳", school: "אורט", areas: [area("read")] },
    { name: "רון לוי", grade: "ד׳", school: "ממ״ד ב׳ הרצליה" },
    { name: "תמר ב׳ שטרן", grade: "" },
    { name: "אבי", grade: "ג׳", school: "בית ספר", areas: [area("read"), area("math")] },
    { name: "", areas: [area("read"), area("math")] },
    { name: "", grade: "ה׳" },
  ] });
  assert.equal(await page.textContent("#cnt"), "6");
  assert.deepEqual(await texts(page, "#sl .si b"), ["דנה כהן", "רון לוי", "תמר ב׳ שטרן", "אבי", "(בלי שם)", "(בלי שם)"]);
  assert.deepEqual(await texts(page, "#sl .si small"),
    ["כיתה ב׳ · תחום אחד", "כיתה ד׳ · עוד אין תחומים", "עוד אין תחומים", "כיתה ג׳ · 2 תחומים", "2 תחומים", "כיתה ה׳ · עוד אין תחומים"]);
  assert.deepEqual(await texts(page, "#sl .si .ini"), ["ד", "ר", "ת", "א", "?", "?"]);
  await page.fill("#find", "  ב׳ ");
  assert.deepEqual(await texts(page, "#sl .si b"), ["דנה כהן", "רון לוי", "תמר ב׳ שטרן"]);
  assert.equal(await page.textContent("#cnt"), "6");
  await page.fill("#find", "ב'");
  assert.equal(await page.textContent("#sl"), "לא נמצא.", "an ASCII apostrophe is not the geresh");
  await page.fill("#find", "");
  assert.equal(await page.locator("#sl .si").count(), 6);
  // Choosing a plan makes it current and saves that.
  await page.click('#sl .si:nth-child(4)');
  assert.equal(await page.inputValue("#fName"), "אבי");
  assert.equal(await page.locator("#sl .si.on b").textContent(), "אבי");
  await h.waitData(app, (d) => d.cur && d.cur === d.students[3].id);
  await page.context().close();
});

test("new plan, duplicate with re-keyed methods, delete with confirmation, the empty editor", async () => {
  const page = await fresh({ students: [], set: { school: "אלון", writer: "מירב", year: "תשפ״ז" } });
  assert.equal(await page.textContent("#sl"), "עוד אין תוכניות.");
  assert.equal(await page.locator("#main .empty h2").textContent(), "Pravik");
  await page.click("#newBtn3");
  await page.waitForFunction(() => document.activeElement.id === "fName");
  let p = await curPlan(page);
  assert.deepEqual([p.school, p.writer, p.year, p.g, p.staff.map((m) => m.role)], ["אלון", "מירב", "תשפ״ז", "f", ["tm", "mc", "hr"]]);
  await page.keyboard.type("נועה לוי");
  await page.click("#addArea");
  await page.click('#dpick [data-d="read"]');
  await page.click('[data-chip="d"][data-i="3"]');
  await page.click("[data-auto-objs]");
  const src = await curPlan(page);
  assert.ok(src.areas[0].objs.length >= 3);

  await page.click("#dupBtn");
  assert.equal(await page.textContent("#toastText"), "התוכנית שוכפלה. משנים את השם והפרטים.");
  assert.equal(await page.inputValue("#fName"), "נועה לוי - עותק");
  assert.deepEqual(await texts(page, "#sl .si b"), ["נועה לוי - עותק", "נועה לוי"]);
  const d = await h.waitData(app, (x) => x.students.length === 2);
  const [copy, orig] = d.students;
  assert.equal(d.cur, copy.id);
  assert.deepEqual(orig, src, "the source is untouched");
  assert.notEqual(copy.id, orig.id);
  copy.staff.forEach((m, i) => { assert.notEqual(m.id, orig.staff[i].id); assert.equal(m.role, orig.staff[i].role); });
  assert.notEqual(copy.areas[0].id, orig.areas[0].id);
  copy.areas[0].objs.forEach((o, j) => {
    const so = orig.areas[0].objs[j];
    assert.notEqual(o.id, so.id);
    assert.equal(o.t, so.t);
    // Every method still belongs to the corresponding member.
    orig.staff.forEach((m, i) => assert.equal(o.meth[copy.staff[i].id], so.meth[m.id]));
    assert.equal(Object.keys(o.meth).length, Object.keys(so.meth).length);
  });

  // Delete: the confirmation names the plan; cancel keeps it, yes removes it.
  await page.click("#delBtn");
  assert.equal(await page.textContent("#askTitle"), "למחוק את התוכנית של נועה לוי - עותק?");
  assert.equal(await page.textContent("#askText"), "אפשר לבטל מיד אחרי המחיקה, ואחר כך להחזיר את התוכנית מ\"היסטוריה\" בחלון הגיבוי.");
  assert.equal(await page.textContent("#askYes"), "מחיקה");
  await page.keyboard.press("Escape");
  assert.equal(await page.locator("#sl .si").count(), 2);
  await page.click("#delBtn");
  await page.click("#askYes");
  assert.deepEqual(await texts(page, "#sl .si b"), ["נועה לוי"]);
  assert.equal(await page.inputValue("#fName"), "נועה לוי");
  await h.waitData(app, (x) => x.students.length === 1 && x.cur === orig.id);
  await page.fill("#fName", "");
  await page.click("#delBtn");
  assert.equal(await page.textContent("#askTitle"), "למחוק את התוכנית של התלמיד/ה?");
  await page.click("#askYes");
  assert.equal(await page.locator("#main .empty").count(), 1);
  assert.equal(await page.textContent("#sl"), "עוד אין תוכניות.");
  await h.waitData(app, (x) => x.students.length === 0 && x.cur === "");
  await page.click("#newBtn3");
  await page.waitForFunction(() => document.activeElement.id === "fName");
  await page.context().close();
});

test("staff: add up to 8, role change relabels and replaces methods, remove with confirmation", async () => {
  const page = await fresh({ students: [{ name: "דנה", areas: [area("read", { dif: [0, 2] })] }] });
  await page.click("[data-auto-objs]");
  const before = await curPlan(page);
  const roles = await page.evaluate(() => LIB.ROLES.map((r) => [r.k, r.n]));
  await page.click("#addStf");
  let p = await curPlan(page);
  assert.deepEqual([p.staff[3].role, p.staff[3].label, p.staff[3].name], [roles[3][0], roles[3][1], ""]);
  // The new member got a library method in every objective.
  p.areas[0].objs.forEach((o) => assert.ok(o.meth[p.staff[3].id], "method for the new member"));
  assert.equal(await page.locator("#areas .ob").first().locator("[data-ml]").count(), 4);
  for (let i = 0; i < 6; i++) await page.click("#addStf");
  assert.equal(await page.locator("#staff .srow").count(), 8, "a ninth member is ignored");
  assert.deepEqual((await curPlan(page)).staff.map((m) => m.role), roles.slice(0, 8).map((r) => r[0]));
  assert.equal(await page.textContent("#barInfo"), `תחום אחד · ${before.areas[0].objs.length} יעדים · 8 אנשי צוות`);

  // First member tm -> mc: still labelled with the old role's name, so relabelled;
  // its methods become those of an mc member (same role, same method).
  const row0 = page.locator("#staff .srow").nth(0);
  await row0.locator('[data-f="role"]').selectOption("mc");
  p = await curPlan(page);
  assert.equal(p.staff[0].label, roles[1][1]);
  p.areas[0].objs.forEach((o) => assert.equal(o.meth[p.staff[0].id], o.meth[p.staff[1].id]));
  assert.notEqual(p.areas[0].objs[0].meth[p.staff[0].id], before.areas[0].objs[0].meth[before.staff[0].id]);
  assert.equal(await page.locator("#areas .ob").first().locator("[data-ml]").first().textContent(), "דרכי עבודה: " + roles[1][1]);
  // A label the user wrote stays through a role change.
  const row1 = page.locator("#staff .srow").nth(1);
  await row1.locator('[data-f="label"]').fill("המחנכת של הכיתה");
  await row1.locator('[data-f="name"]').fill("רונית");
  assert.equal(await page.locator("#areas .ob").first().locator("[data-ml]").nth(1).textContent(), "דרכי עבודה: המחנכת של הכיתה (רונית)");
  await page.locator("#staff .srow").nth(1).locator('[data-f="role"]').selectOption("hr");
  p = await curPlan(page);
  assert.deepEqual([p.staff[1].role, p.staff[1].label], ["hr", "המחנכת של הכיתה"]);

  // Remove: confirmation, then the member and its methods are gone everywhere.
  const gone = p.staff[2];
  await page.locator("#staff .srow").nth(2).locator("[data-rm]").click();
  assert.equal(await page.textContent("#askTitle"), "להסיר את " + gone.label + "?");
  assert.equal(await page.textContent("#askText"), "דרכי העבודה שנכתבו עבורו בכל היעדים יימחקו.");
  await page.click("#askDlg .foot [data-close]");
  assert.equal(await page.locator("#staff .srow").count(), 8);
  await page.locator("#staff .srow").nth(2).locator("[data-rm]").click();
  await page.click("#askYes");
  assert.equal(await page.locator("#staff .srow").count(), 7);
  const d = await h.waitData(app, (x) => x.students[0].staff.length === 7);
  assert.equal(d.students[0].staff.some((m) => m.id === gone.id), false);
  d.students[0].areas[0].objs.forEach((o) => assert.equal(gone.id in o.meth, false));
  assert.deepEqual(d.students[0], await curPlan(page), "data.json holds what the window shows");
  await page.context().close();
});

test("domain picker, styled background with undo, gender switch of untouched library objectives", async () => {
  const page = await fresh({ students: [{ name: "נועה לוי", grade: "ד׳", areas: [area("read")] }] });
  await page.click("#addArea");
  const pick = page.locator("#dpick button");
  const n = await page.evaluate(() => LIB.DOMAINS.length);
  assert.equal(await pick.count(), n);
  assert.equal(await page.isDisabled('#dpick [data-d="read"]'), true);
  assert.equal(await page.locator("#dpick button:disabled").count(), 1);
  assert.deepEqual(await h.axe(page, "domain picker"), []);
  await page.click('#dpick [data-d="math"]');
  assert.equal(await page.locator("#domDlg").isVisible(), false);
  assert.equal(await page.locator("#areas .area").count(), 2);
  assert.match(await page.locator("#areas .area h3").nth(1).textContent(), /^.+ 2\. חשבון/);
  await page.click("#addArea");
  assert.deepEqual(await page.locator("#dpick button:disabled").evaluateAll((b) => b.map((x) => x.dataset.d)), ["read", "math"]);
  await page.keyboard.press("Escape");

  // Styled background.
  await page.click("#nStyle");
  assert.equal(await page.textContent("#toastText"), "כותבים קודם כמה מילים ברקע הכללי.");
  assert.equal(await page.evaluate(() => document.activeElement.id), "fNotes");
  const raw = "אובחנה עם לקות למידה בכיתה ב. מקבלת עזרה בבית  ";
  await page.fill("#fNotes", raw);
  const styled = await page.evaluate((r) => Core.styleNotes(r, Editor.plan()), raw);
  assert.notEqual(styled, raw);
  await page.click("#nStyle");
  assert.equal(await page.inputValue("#fNotes"), styled);
  assert.equal(await page.isVisible("#nUndo"), true);
  assert.equal(await page.textContent("#toastText"), "✨ הרקע נוסח. אפשר לתקן בחופשיות.");
  await h.waitData(app, (d) => d.students[0].notes === styled);
  await page.click("#nStyle");
  assert.equal(await page.textContent("#toastText"), "הטקסט כבר מנוסח.");
  await page.click("#nUndo");
  assert.equal(await page.inputValue("#fNotes"), raw);
  assert.equal(await page.isVisible("#nUndo"), false);
  await h.waitData(app, (d) => d.students[0].notes === raw);

  // Gender: untouched library objectives follow, an edited one stays.
  await page.locator("#areas .area").first().locator("[data-auto-objs]").click();
  const ob = page.locator("#areas .area").first().locator(".ob");
  await ob.nth(1).locator('[data-of="t"]').fill("יעד שכתבתי בעצמי");
  const lib = await page.evaluate(() => { const a = Editor.plan().areas[0]; return a.objs.map((o) => Core.dom(a.d).obj.find((x) => x.id === o.lib).t); });
  await page.locator('#det .seg label:has-text("תלמיד") >> nth=1').click();
  assert.equal(await page.textContent("#detH"), "👤 פרטי התלמיד");
  const p = await curPlan(page);
  assert.equal(p.g, "m");
  const boy = await page.evaluate((t) => t.map((x) => Core.g(x, { g: "m", name: "נועה לוי", grade: "ד׳" })), lib);
  assert.equal(p.areas[0].objs[0].t, boy[0]);
  assert.equal(p.areas[0].objs[1].t, "יעד שכתבתי בעצמי");
  assert.equal(p.areas[0].objs[2].t, boy[2]);
  assert.equal(await ob.nth(0).locator('[data-of="t"]').inputValue(), boy[0]);
  await page.locator('#det .seg label:has-text("תלמידה")').click();
  const girl = await page.evaluate((t) => t.map((x) => Core.g(x, { g: "f" })), lib);
  assert.equal((await curPlan(page)).areas[0].objs[0].t, girl[0]);
  await h.waitData(app, (d) => d.students[0].g === "f" && d.students[0].areas[0].objs[0].t === girl[0]);
  await page.context().close();
});

test("plan text holding markup is shown as text everywhere and runs nothing", async () => {
  const evil = (n) => `<img src=x onerror="window.__pwned=${n}">"'&<script>window.__pwned=${n}</script>`;
  const page = await fresh({ students: [{
    name: evil(1).slice(0, 60), grade: "<b>", school: evil(2), notes: "</textarea>" + evil(3),
    staff: [{ role: "tm", label: '"><svg onload="window.__pwned=4">', name: evil(5).slice(0, 60) }],
    areas: [{ d: "read", raw: "</textarea>" + evil(6), base: "</textarea>" + evil(7), baseAuto: false, goal: evil(8), goalAuto: false,
      objs: [{ t: "</textarea>" + evil(9), m: evil(10), when: '"><b>', meth: {} }] }],
  }] });
  const p = await curPlan(page);
  const m = p.staff[0];
  await page.evaluate((id) => {
    const s = Editor.plan(), a = s.areas[0];
    Editor.update(s, Core.plan.setMethod(s, a.id, a.objs[0].id, id, "</textarea>" + "<img src=x onerror=\"window.__pwned=11\">"), true);
    Areas.draw();
  }, m.id);
  await h.waitData(app, (d) => d.students[0].areas[0].objs[0].meth[m.id].startsWith("</textarea><img"));
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.locator("#main img, #main script, #main svg, #sl img, #sl b b").count(), 0);
  assert.equal(await page.textContent("#sl .si b"), p.name);
  assert.match(await page.textContent("#sl .si small"), /^כיתה <b> · תחום אחד$/);
  assert.equal(await page.inputValue("#fName"), p.name);
  assert.equal(await page.locator('[data-k="school"]').inputValue(), p.school);
  assert.equal(await page.inputValue("#fNotes"), p.notes);
  assert.equal(await page.locator('[data-f="label"]').inputValue(), m.label);
  const blk = page.locator("#areas .area").first();
  assert.equal(await blk.locator('[data-af="raw"]').inputValue(), p.areas[0].raw);
  assert.equal(await blk.locator('[data-af="base"]').inputValue(), p.areas[0].base);
  assert.equal(await blk.locator('[data-af="goal"]').inputValue(), p.areas[0].goal);
  assert.equal(await blk.locator('[data-of="t"]').inputValue(), p.areas[0].objs[0].t);
  assert.equal(await blk.locator('[data-of="when"]').inputValue(), '"><b>');
  assert.equal(await blk.locator("[data-om]").inputValue(), "</textarea><img src=x onerror=\"window.__pwned=11\">");
  assert.equal(await blk.locator("[data-ml]").textContent(), "דרכי עבודה: " + m.label + " (" + m.name + ")");
  await page.click("#delBtn");
  assert.equal(await page.textContent("#askTitle"), "למחוק את התוכנית של " + p.name + "?");
  await page.keyboard.press("Escape");
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await page.context().close();
});

test("nothing is saved before the stored plans arrive; the model's limits hold with a message", async () => {
  const stored = { students: [{ name: "רות" }, { name: "שי" }] };
  // The state answer is held back while the user already presses buttons.
  let release;
  const held = new Promise((r) => (release = r));
  const page = await fresh(stored, { accept: false, beforeGoto: (pg) => pg.route("**/api/state", async (route) => { await held; await route.continue(); }) });
  await page.waitForFunction(() => typeof Editor !== "undefined");
  await page.click("#newBtn");
  await page.click("#newBtn2");
  await page.waitForTimeout(700);
  assert.deepEqual(app.readData(), stored, "the stored plans were not replaced");
  release();
  await page.waitForFunction(() => Editor.arrived());
  assert.deepEqual(await texts(page, "#sl .si b"), ["רות", "שי"]);
  await page.context().close();

  // 500 plans: no new plan and no copy, with a message; nothing lost at the next start.
  const many = { students: Array.from({ length: 500 }, (_, i) => ({ name: "תלמיד " + i, staff: [] })) };
  const p2 = await fresh(many);
  await p2.click("#newBtn");
  assert.match(await p2.textContent("#toastText"), /עד 500 תוכניות/);
  await p2.click("#dupBtn");
  assert.match(await p2.textContent("#toastText"), /עד 500 תוכניות/);
  assert.equal(await p2.textContent("#cnt"), "500");
  await p2.waitForTimeout(700);
  assert.equal(app.readData().students.length, 500);
  await p2.context().close();

  // 12 areas: the picker does not open.
  const p3 = await fresh({ students: [{ name: "רב תחומים", areas: Array.from({ length: 12 }, () => area("read")) }] });
  // Every block drawn first: a body drawn as it comes into view moves the button under the pointer.
  await h.drawAreas(p3);
  await p3.click("#addArea");
  assert.equal(await p3.locator("#domDlg").isVisible(), false);
  assert.equal(await p3.textContent("#toastText"), "בתוכנית אחת אפשר עד 12 תחומים.");
  await p3.context().close();
});

// A filled plan for the screenshots and the accessibility check.
const FILLED = { students: [
  { name: "נועה לוי", grade: "ד׳", school: "בית ספר אלון", year: "תשפ״ז", from: "2026-09-01", to: "2027-06-20", writer: "מירב כהן",
    notes: "אובחנה עם לקות למידה בכיתה ב. מקבלת שעתיים שילוב בשבוע.",
    staff: [{ role: "tm", name: "מירב" }, { role: "mc", name: "רונית" }, { role: "hr" }],
    areas: [area("read", { str: [2, 0], dif: [3, 0], raw: "קוראת לאט, מתוסכלת מול הכיתה" })] },
  { name: "יואב ישראלי", g: "m", grade: "ה׳", areas: [area("math"), area("attn")] },
  { name: "שירה אברהם", grade: "ג׳" },
] };

test("screenshots at 1400 by 900 and 1000 wide; no serious accessibility violations", async () => {
  const page = await fresh(FILLED);
  await page.locator("#areas .area").first().locator("[data-auto-objs]").click();
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.waitForTimeout(5600); // the message strip of the build fades away
  await h.shot(page, "main-1400x900");
  const violations = await h.axe(page, "main window");
  // Nothing in the header overlaps: every header button lies inside the header, none on another.
  const boxes = await page.locator(".top button, .top h1").evaluateAll((els) => els.map((e) => e.getBoundingClientRect().toJSON()));
  for (let i = 0; i < boxes.length; i++) for (let j = i + 1; j < boxes.length; j++) {
    const a = boxes[i], b = boxes[j];
    assert.ok(a.right <= b.left + 0.5 || b.right <= a.left + 0.5 || a.bottom <= b.top + 0.5 || b.bottom <= a.top + 0.5, "header items overlap");
  }
  // Right to left: the brand at the right edge, the list column right of the editor.
  const brand = await page.locator(".brand").boundingBox(), side = await page.locator(".side").boundingBox(), main = await page.locator("#main").boundingBox();
  assert.ok(brand.x > 700 && side.x > main.x);
  await page.setViewportSize({ width: 1000, height: 900 });
  await page.waitForTimeout(200);
  await h.shot(page, "main-1000x900");
  const side2 = await page.locator(".side").boundingBox(), main2 = await page.locator("#main").boundingBox();
  assert.ok(side2.y + side2.height <= main2.y, "at 1000 wide the columns stack");
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true, "no sideways scrolling");
  await h.shot(page, "main-1000-full", { fullPage: true });
  violations.push(...await h.axe(page, "main window 1000 wide"));
  await page.click("#delBtn");
  await page.waitForTimeout(100);
  violations.push(...await h.axe(page, "delete confirmation"));
  assert.deepEqual(violations, []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
