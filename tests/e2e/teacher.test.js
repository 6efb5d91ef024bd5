// The editor as a teacher works with a long plan: folding areas to their
// heading lines, the section list, moving both ways, labels that stay,
// the goal as a choice of a library wording, building step by step, a member
// with no method, the light theme, the shortcuts and the names screen readers
// hear. Every change is checked against data.json.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const path = require("path");
const h = require("./helpers/app.js");
const { caseload } = require("./helpers/full-plans.js");

let app, browser;
before(async () => { app = await h.startApp(); app.accept(); browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); if (app) await app.stop(); });

const plan = (page) => page.evaluate(() => JSON.parse(JSON.stringify(Editor.plan())));
async function stored(page) {
  await page.waitForTimeout(50);
  const want = await page.evaluate(() => JSON.stringify(Editor.data()));
  // A bank the window never changed is not written: the data holds none.
  return h.waitData(app, (d) => JSON.stringify(Object.assign({}, d, { bank: d.bank || { items: [] } })) === want, 4000);
}
const areaBlk = (page, k) => page.locator("#areas .area").nth(k);

test("a full plan at a glance: drawn as it comes into view, folded to heading lines, the section list, moving both ways", async () => {
  app.writeData(caseload(2));
  const page = await h.openMain(browser, app);
  // Right after opening a plan, only the blocks near the view have their fields.
  const first = await page.evaluate(() => {
    document.querySelectorAll("#sl [data-s]")[1].click();
    return {
      areas: document.querySelectorAll("#areas .area").length,
      pending: document.querySelectorAll("#areas [data-pending]").length,
      fields: document.querySelectorAll("#main textarea").length,
    };
  });
  assert.equal(first.areas, 12);
  assert.ok(first.pending >= 11, "blocks out of view wait: " + JSON.stringify(first));
  assert.ok(first.fields < 400, "far fewer than the 1,300 text boxes of the plan: " + first.fields);
  await h.drawAreas(page);
  // The background and the closing page's two notes, then every area's: raw
  // notes, baseline, goal and year-end summary, and per objective its text,
  // eight methods and its formative evaluation.
  assert.equal(await page.locator("#main textarea").count(), 3 + 12 * (4 + 12 * 10));
  await page.evaluate(() => window.scrollTo(0, 0));

  const p = await plan(page);
  const L = await page.evaluate(() => LIB.DOMAINS.slice(0, 12).map((d) => [d.ic, d.n]));
  assert.deepEqual(await page.locator("#areas [data-asum]").first().textContent(), "3 חוזקות · 3 קשיים · 12 יעדים");
  assert.equal((await page.locator("#areas .area h3").nth(4).textContent()).trim(), `${L[4][0]} 5. ${L[4][1]}`);

  // The section list: details, staff, every area in plan order, the
  // accommodations and the review meetings; it jumps and stays in view.
  const nav = page.locator("#secs button");
  assert.deepEqual((await nav.allTextContents()).map((t) => t.trim()),
    ["👤 פרטים", "👥 צוות"].concat(L.map((d, k) => `${d[0]} ${k + 1}. ${d[1]}`), ["🧩 התאמות", "🗓 פגישות הערכה"]));
  await nav.nth(2 + 8).click();
  await page.waitForTimeout(150);
  const head = await areaBlk(page, 8).locator(".ah").boundingBox();
  const navBox = await page.locator("#secs").boundingBox();
  assert.ok(navBox.y >= 0 && navBox.y < 150, "the section list stays under the header: " + navBox.y);
  assert.ok(head.y >= navBox.y + navBox.height - 1 && head.y < navBox.y + navBox.height + 40, "the area's heading just below it: " + head.y);
  assert.equal(await page.evaluate(() => document.activeElement.hasAttribute("data-afold")), true);
  await h.shot(page, "long-plan-section-list");

  // Folding: one area to its heading line and back, then all of them.
  const fold = areaBlk(page, 8).locator("[data-afold]");
  await fold.click();
  assert.equal(await fold.getAttribute("aria-expanded"), "false");
  assert.equal(await areaBlk(page, 8).locator(".abody").isVisible(), false);
  await fold.click();
  assert.equal(await areaBlk(page, 8).locator(".ob").count(), 12);
  await page.click("#foldAll");
  assert.equal(await page.locator("#areas .abody:visible").count(), 0);
  await page.evaluate(() => window.scrollTo(0, 0));
  await areaBlk(page, 0).scrollIntoViewIfNeeded();
  await h.shot(page, "long-plan-folded");
  const folded = await page.locator("#areas").boundingBox();
  assert.ok(folded.height < 12 * 90, "twelve heading lines fit in a screen or so: " + folded.height);
  await page.click("#openAll");
  assert.equal(await page.locator("#areas .abody:visible").count(), 12);

  // ▼ on the first area and on its first objective; the list of sections follows.
  await areaBlk(page, 0).locator("[data-adown]").click();
  let now = await plan(page);
  assert.deepEqual(now.areas.slice(0, 3).map((a) => a.id), [p.areas[1].id, p.areas[0].id, p.areas[2].id]);
  assert.equal((await nav.nth(2).textContent()).trim(), `${L[1][0]} 1. ${L[1][1]}`);
  assert.equal(await page.evaluate(() => document.activeElement.hasAttribute("data-adown")), true, "the focus stays on the arrow");
  assert.equal(await areaBlk(page, 11).locator("[data-adown]").isDisabled(), true);
  const a1 = areaBlk(page, 1);
  await a1.locator(".ob").first().locator("[data-odown]").click();
  now = await plan(page);
  assert.deepEqual(now.areas[1].objs.slice(0, 2).map((o) => o.id), [p.areas[0].objs[1].id, p.areas[0].objs[0].id]);
  assert.equal(await a1.locator(".ob").nth(1).locator(".n").textContent(), "2");
  const d = await stored(page);
  assert.deepEqual(d.students.find((x) => x.id === d.cur).areas.map((a) => a.id), now.areas.map((a) => a.id));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("labels that stay, the goal as a choice, building step by step, a member with no method", async () => {
  app.writeData({ students: [{ name: "נועה לוי", grade: "ד׳", to: "2027-06-20",
    staff: [{ role: "tm", name: "מירב" }, { role: "mc" }, { role: "hr" }],
    areas: [{ d: "read", dif: [0] }] }] });
  const page = await h.openMain(browser, app);
  const blk = areaBlk(page, 0);
  await blk.locator("[data-auto-objs]").click();
  const ob = blk.locator(".ob").first();
  await ob.locator('[data-of="m"]').fill("5 מתוך 5");
  // Labels: visible above the filled fields, and named by them.
  for (const [sel, name] of [['[data-of="m"]', "מדד הצלחה"], ['[data-of="when"]', "מועד הערכה"]]) {
    const lab = ob.locator("label", { has: page.locator(sel) }).locator("span.sub");
    assert.equal(await lab.textContent(), name);
    assert.equal(await lab.isVisible(), true);
    assert.equal(await ob.getByRole("textbox", { name, exact: true }).count(), 1);
  }
  // Staff column headings and the hint on the middle field.
  assert.deepEqual(await page.locator("#staff .shead span").allTextContents(), ["תפקיד", "שם התפקיד במסמך", "שם איש הצוות (לא חובה)", ""]);
  assert.match(await page.textContent("#stfHint"), /יודפס במסמך/);
  await page.locator("#staff").screenshot({ path: path.join(h.ARTIFACTS, "staff-headings.png") });

  // The goal: one text box, and the select as a choice of a library wording.
  const goal = blk.getByRole("textbox", { name: "מטרת על" });
  const choice = blk.getByRole("combobox", { name: /בחירת ניסוח מהמאגר/ });
  const auto0 = await goal.inputValue();
  assert.equal(await blk.locator("textarea").filter({ hasText: auto0 }).count(), 1, "the goal stands once");
  assert.equal(await choice.locator("option:checked").textContent(), "בחירת ניסוח מהמאגר...");
  await goal.fill("מטרה שכתבתי");
  assert.equal(await choice.locator("option", { hasText: "✓" }).count(), 0, "an edited goal is no library wording");
  await choice.selectOption("0");   // the goal that was chosen before
  assert.equal(await goal.inputValue(), auto0);
  assert.match(await choice.locator("option").nth(1).textContent(), /^✓ /);
  let d = await stored(page);
  assert.deepEqual([d.students[0].areas[0].goalAuto, d.students[0].areas[0].goal], [true, ""]);

  // Step by step: a new difficulty gets its objective; the written ones stay.
  let p = await plan(page);
  const had = p.areas[0].objs;
  await blk.locator('[data-chip="d"][data-i="2"]').click();   // leads to o4, not there yet
  await blk.locator("[data-auto-objs]").click();
  await page.locator("#buildDlg").waitFor();
  assert.match(await page.textContent("#buildText"), /^לאחד הקשיים המסומנים עוד אין יעד/);
  await page.waitForTimeout(60);
  assert.equal(await page.evaluate(() => document.activeElement.id), "buildAdd", "adding is the default");
  await page.keyboard.press("Enter");
  p = await plan(page);
  assert.deepEqual(p.areas[0].objs.slice(0, had.length), had.map((o) => (o.id === had[0].id ? Object.assign({}, o, { m: "5 מתוך 5" }) : o)));
  assert.deepEqual(p.areas[0].objs.slice(had.length).map((o) => o.lib), ["o4"]);
  assert.equal(await page.textContent("#toastText"), "נוסף יעד אחד לקושי שעוד לא היה לו יעד. עוברים, מתקנים ומוסיפים לפי הצורך.");

  // "—": no method for the class teacher in the first objective; nothing prints for it.
  const mc = p.staff[1].id, said = p.areas[0].objs[0].meth[mc];
  const none = blk.locator(".ob").first().locator(`[data-mnone="${mc}"]`);
  assert.equal(await none.getAttribute("aria-pressed"), "false");
  await none.click();
  assert.equal(await none.getAttribute("aria-pressed"), "true");
  assert.equal(await blk.locator(".ob").first().locator(`[data-om="${mc}"]`).inputValue(), "");
  d = await stored(page);
  assert.equal(d.students[0].areas[0].objs[0].meth[mc], "");
  // A new member gets methods everywhere; the chosen "no method" stays.
  await page.click("#addStf");
  p = await plan(page);
  assert.equal(p.areas[0].objs[0].meth[mc], "");
  assert.ok(p.areas[0].objs[0].meth[p.staff[3].id]);
  await page.click("#pvBtn");
  await page.locator("#pvDlg").waitFor();
  // The first objective's row: its text, then one cell per member.
  const row = await page.evaluate(() => [...document.getElementById("pv").contentDocument.querySelector("tbody tr").cells].map((c) => c.textContent));
  assert.deepEqual(row.slice(1, 5), [p.areas[0].objs[0].meth[p.staff[0].id], "", p.areas[0].objs[0].meth[p.staff[2].id],
    p.areas[0].objs[0].meth[p.staff[3].id]], "nothing is printed for the member without a method");
  await page.keyboard.press("Escape");
  // Pressed again, the library's method comes back.
  await blk.locator(".ob").first().locator(`[data-mnone="${mc}"]`).click();
  assert.equal((await plan(page)).areas[0].objs[0].meth[mc], said);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the light theme from the settings and from the system; both themes pass the accessibility check", async () => {
  const doc = caseload(1);
  doc.students[0].areas = doc.students[0].areas.slice(0, 2);
  app.writeData(doc);
  const violations = [];
  for (const scheme of ["light", "dark"]) {
    const ctx = await browser.newContext({ viewport: { width: 1400, height: 900 }, locale: "he-IL", reducedMotion: "reduce", colorScheme: scheme });
    const page = await ctx.newPage();
    await page.goto(app.url);
    await page.waitForFunction(() => Editor.arrived() && document.querySelector("#areas .area"));
    assert.equal(await page.getAttribute("html", "data-theme"), scheme, "the system's preference while the settings say nothing");
    await h.drawAreas(page);
    await page.evaluate(() => window.scrollTo(0, 0));
    violations.push(...await h.axe(page, scheme + " theme"));
    await h.shot(page, "theme-" + scheme);
    await ctx.close();
  }
  // Chosen in the settings: stays light on a dark system, and after a reload.
  const page = await h.openMain(browser, app);
  await page.click("#setBtn");
  await page.click('#sTheme label:has(input[value="light"])');
  await page.click("#sSave");
  assert.equal(await page.getAttribute("html", "data-theme"), "light");
  await h.waitData(app, (d) => d.set.theme === "light");
  await page.reload();
  await page.waitForFunction(() => Editor.arrived());
  assert.equal(await page.getAttribute("html", "data-theme"), "light");
  await page.click("#setBtn");
  violations.push(...await h.axe(page, "light settings"));
  await page.keyboard.press("Escape");
  await areaBlk(page, 0).locator("[data-auto-objs]").click();
  await page.locator("#buildDlg").waitFor();
  violations.push(...await h.axe(page, "light build dialog"));
  assert.deepEqual(violations, []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("small frictions: shortcuts listed in the about dialog, the preview stays open after Word, names without emoji", async () => {
  app.writeData({ students: [{ name: "דנה", areas: [{ d: "read", dif: [0] }] }] });
  const page = await h.openMain(browser, app);
  await page.keyboard.press("Control+f");
  assert.equal(await page.evaluate(() => document.activeElement.id), "find");
  await page.keyboard.press("Alt+n");
  await page.waitForFunction(() => document.activeElement.id === "fName");
  assert.equal((await page.evaluate(() => Editor.data().students.length)), 2);
  await page.click("#aboutBtn");
  assert.deepEqual(await page.locator("#aboutKeys dd").allTextContents(), ["תוכנית חדשה", "תצוגה מקדימה", "הדפסה", "חיפוש ברשימת התוכניות"]);
  await page.keyboard.press("Escape");

  // Screen readers hear the words: emoji are hidden, the mark chips are named groups.
  await page.click("#sl [data-s]:nth-child(2)");
  for (const name of ["תצוגה", "הדפסה", "תוכנית חדשה", "הוספת תחום", "בנייה אוטומטית לפי הקשיים", "ניסוח מחדש"]) {
    assert.ok(await page.getByRole("button", { name, exact: true }).count() >= 1, name);
  }
  assert.equal(await page.getByRole("heading", { name: "פרטי התלמידה", exact: true }).count(), 1);
  assert.equal(await page.getByRole("group", { name: "חוזקות" }).locator("[data-chip]").count(),
    await page.evaluate(() => Core.dom("read").str.length));
  assert.equal(await page.getByRole("group", { name: "קשיים" }).locator("[aria-pressed=true]").count(), 1);

  // Word from the preview: the file is made and the preview is still there for the PDF.
  await areaBlk(page, 0).locator("[data-auto-objs]").click();
  await page.click("#pvBtn");
  await page.click("#pvWord");
  // The check before output lists what is missing; the teacher goes on.
  if (await page.isVisible("#chkDlg")) await page.click("#chkGo");
  await page.waitForFunction(() => /Word/.test(document.getElementById("toastText").textContent) && document.getElementById("busy").hidden);
  assert.equal(await page.isVisible("#pvDlg"), true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
