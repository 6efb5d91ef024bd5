// The area blocks as a teacher works with them: marks, baseline, goal,
// objectives and methods, each step checked against data.json; then one
// plan written only through the window is reloaded intact.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./helpers/app.js");

let app, browser, page;
before(async () => {
  app = await h.startApp();
  app.accept();
  browser = await h.launch();
  page = await h.openMain(browser, app);
});
after(async () => { if (browser) await browser.close(); if (app) await app.stop(); });

const plan = () => page.evaluate(() => JSON.parse(JSON.stringify(Editor.plan())));
const blk = () => page.locator("#areas .area").first();
const val = (sel) => blk().locator(sel).first().inputValue();
// data.json holds exactly the plans the window holds (saved by plan; the
// settings are stored once they are first saved).
async function stored() {
  await page.waitForTimeout(50);
  const want = await page.evaluate(() => JSON.stringify([Editor.data().students, Editor.data().cur]));
  return h.waitData(app, (d) => JSON.stringify([d.students, d.cur]) === want, 3000);
}
// Marks the block's DOM node; typing must leave the same node in place.
const markBlock = () => page.evaluate(() => { document.querySelector("#areas .area").__kept = true; });
const blockKept = () => page.evaluate(() => document.querySelector("#areas .area").__kept === true);
const L = () => page.evaluate(() => { const d = Core.dom("read"); return { str: d.str, dif: d.dif.map((p) => Array.isArray(p) ? p[0] : p.t), goals: d.goals, obj: d.obj }; });
const g = (t, who) => page.evaluate(([t, who]) => Core.g(t, who || Editor.plan()), [t, who]);

test("a plan with one domain: details, then the block as it first appears", async () => {
  await page.click("#newBtn");
  await page.waitForFunction(() => document.activeElement.id === "fName");
  await page.keyboard.type("דנה כהן");
  await page.selectOption("#fGrade", "ג׳");
  await page.fill('[data-k="school"]', "אלון");
  await page.fill('[data-k="to"]', "2027-06-20");
  await page.click("#addArea");
  await page.click('#dpick [data-d="read"]');
  assert.equal(await page.locator("#areas .area").count(), 1);
  assert.equal(await blk().locator('[data-auto="base"]').textContent(), "מתעדכן לבד לפי הסימונים");
  assert.equal(await blk().locator("[data-chip=s]").count(), (await L()).str.length);
  assert.equal(await page.textContent("#barInfo"), "תחום אחד · 0 יעדים · 3 אנשי צוות");
  assert.deepEqual(await page.locator("#sl .si small").allTextContents(), ["כיתה ג׳ · תחום אחד"]);
  await stored();
});

test("marks are kept in the order of marking and rewrite the automatic baseline at once", async () => {
  const lib = await L();
  const s0 = await g(lib.str[0]), s2 = await g(lib.str[2]);
  await markBlock();
  await blk().locator('[data-chip="s"][data-i="2"]').click();
  await blk().locator('[data-chip="s"][data-i="0"]').click();
  assert.equal(await blk().locator('[data-chip="s"][data-i="2"]').getAttribute("aria-pressed"), "true");
  let base = await val('[data-af="base"]');
  assert.ok(base.includes(s2) && base.includes(s0) && base.indexOf(s2) < base.indexOf(s0), base);
  assert.equal(base, await page.evaluate(() => Core.baseline(Editor.plan().areas[0], Editor.plan())));
  await blk().locator('[data-chip="s"][data-i="2"]').click();
  base = await val('[data-af="base"]');
  assert.ok(!base.includes(s2) && base.includes(s0));
  assert.equal(await blk().locator('[data-chip="s"][data-i="2"]').getAttribute("aria-pressed"), "false");
  await blk().locator('[data-chip="d"][data-i="3"]').click();
  await blk().locator('[data-chip="d"][data-i="0"]').click();
  assert.deepEqual((await plan()).areas[0].dif, [3, 0]);
  // Raw notes join the baseline after "בנוסף:" while it is automatic.
  await blk().locator('[data-af="raw"]').click();
  await page.keyboard.type("צריכה עידוד רב", { delay: 10 });
  base = await val('[data-af="base"]');
  assert.match(base, /בנוסף: /);
  assert.ok(base.indexOf("בנוסף: ") < base.indexOf("עידוד"));
  assert.equal(await page.evaluate(() => document.activeElement.dataset.af), "raw");
  assert.equal(await blockKept(), true, "typing never redraws the block");
  const d = await stored();
  assert.deepEqual(d.students[0].areas[0].str, [0]);
});

test("an edited baseline stays through new marks until it is formulated again", async () => {
  const box = blk().locator('[data-af="base"]');
  await box.fill("קו בסיס שכתבתי");
  assert.equal(await blk().locator('[data-auto="base"]').textContent(), "נערך ידנית");
  await blk().locator('[data-chip="s"][data-i="1"]').click();
  assert.equal(await box.inputValue(), "קו בסיס שכתבתי");
  assert.equal(await blk().locator('[data-auto="base"]').textContent(), "נערך ידנית");
  let d = await stored();
  assert.deepEqual([d.students[0].areas[0].base, d.students[0].areas[0].baseAuto], ["קו בסיס שכתבתי", false]);
  await blk().locator('[data-regen="base"]').click();
  assert.equal(await box.inputValue(), await page.evaluate(() => Core.baseline(Editor.plan().areas[0], Editor.plan())));
  assert.equal(await blk().locator('[data-auto="base"]').textContent(), "מתעדכן לבד לפי הסימונים");
  d = await stored();
  assert.deepEqual([d.students[0].areas[0].base, d.students[0].areas[0].baseAuto], ["", true]);
});

test("goal: choosing, editing, choosing again; the first name flows into the goal while the caret stays", async () => {
  const lib = await L();
  const sel = blk().locator('[data-af="goalI"]'), goal = blk().locator('[data-af="goal"]');
  // A choice of a library wording: it rests on its prompt; the wording in use is checked.
  const goals = await Promise.all(lib.goals.map((t) => g(t)));
  assert.deepEqual(await sel.locator("option").allTextContents(), ["בחירת ניסוח מהמאגר..."].concat(goals.map((t, i) => (i ? t : "✓ " + t))));
  await sel.selectOption("1");
  assert.equal(await goal.inputValue(), await g(lib.goals[1]));
  assert.equal(await sel.inputValue(), "");
  assert.equal(await sel.locator("option").nth(2).textContent(), "✓ " + goals[1]);
  await goal.fill("מטרה שלי");
  let d = await stored();
  assert.deepEqual([d.students[0].areas[0].goal, d.students[0].areas[0].goalAuto, d.students[0].areas[0].goalI], ["מטרה שלי", false, 1]);
  await sel.selectOption("0");
  assert.equal(await goal.inputValue(), await g(lib.goals[0]));
  assert.ok((await goal.inputValue()).includes("דנה"), "the goal names the pupil");
  d = await stored();
  assert.deepEqual([d.students[0].areas[0].goal, d.students[0].areas[0].goalAuto], ["", true]);

  await markBlock();
  await page.click("#fName");
  await page.keyboard.press("Home");
  for (let i = 0; i < 3; i++) await page.keyboard.press("Delete");
  await page.keyboard.type("גינה", { delay: 10 });
  assert.equal(await page.inputValue("#fName"), "גינה כהן");
  const caret = await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart]);
  assert.deepEqual(caret, ["fName", 4]);
  assert.ok((await goal.inputValue()).includes("גינה") && !(await goal.inputValue()).includes("דנה"));
  assert.ok((await sel.locator("option").nth(1).textContent()).includes("גינה"));
  assert.ok((await val('[data-af="base"]')).includes("גינה"));
  assert.equal(await blockKept(), true);
  assert.equal(await page.textContent("#sl .si b"), "גינה כהן");
  await stored();
});

test("automatic objectives: from the marked difficulties, asking before a rebuild; without marks a hint", async () => {
  const lib = await L();
  const want = await page.evaluate(() => Core.autoObjs(Editor.plan().areas[0], Editor.plan()).map((o) => o.lib));
  await blk().locator("[data-auto-objs]").click();
  assert.equal(await page.locator("#askDlg").isVisible(), false, "no question while there are no objectives");
  let p = await plan();
  assert.deepEqual(p.areas[0].objs.map((o) => o.lib), want);
  assert.equal(await page.textContent("#toastText"), `נבנו ${want.length} יעדים עם דרכי עבודה. עוברים, מתקנים ומוסיפים לפי הצורך.`);
  assert.equal(await blk().locator(".ob").count(), want.length);
  assert.equal(await blk().locator(".ob").first().locator('[data-of="when"]').inputValue(), "20.06.2027");
  assert.equal(await blk().locator(".ob").first().locator("[data-om]").count(), 3);
  assert.equal(await page.textContent("#barInfo"), `תחום אחד · ${want.length} יעדים · 3 אנשי צוות`);
  await stored();

  // With objectives there the build asks how; cancelling keeps the written objectives.
  await blk().locator(".ob").first().locator('[data-of="t"]').fill("יעד ששיניתי");
  await blk().locator("[data-auto-objs]").click();
  assert.equal(await page.isVisible("#buildDlg"), true);
  assert.equal(await page.textContent("#buildText"),
    "לכל הקשיים המסומנים כבר יש יעד בתחום הזה. בבנייה מחדש, היעדים ודרכי העבודה שכבר כתובים בתחום הזה יוחלפו.");
  assert.equal(await page.isDisabled("#buildAdd"), true, "nothing is missing");
  await page.keyboard.press("Escape");
  assert.equal((await plan()).areas[0].objs[0].t, "יעד ששיניתי");
  // Without difficulties: the hint first, then (rebuilding all) the library's basic objectives.
  for (const i of [3, 0]) await blk().locator(`[data-chip="d"][data-i="${i}"]`).click();
  await blk().locator("[data-auto-objs]").click();
  assert.equal(await page.textContent("#toastText"), "כדאי קודם לסמן את הקשיים, כדי שהיעדים יתאימו. בונים בינתיים לפי היעדים הבסיסיים.");
  await page.click("#buildAll");
  p = await plan();
  assert.deepEqual(p.areas[0].objs.map((o) => o.lib), lib.obj.slice(0, 3).map((o) => o.id));
  assert.match(await page.textContent("#toastText"), /^נבנו 3 יעדים/);
  await stored();
});

test("library select offers only unused objectives; free objective; editing; move up; remove and undo", async () => {
  const lib = await L();
  const add = blk().locator("[data-addlib]");
  const offered = async () => (await add.locator("option").evaluateAll((o) => o.map((x) => x.value))).slice(1);
  assert.deepEqual(await offered(), lib.obj.slice(3).map((o) => o.id));
  assert.equal(await add.locator("option").first().textContent(), "➕ יעד מהמאגר...");
  const pick = lib.obj[5];
  await add.selectOption(pick.id);
  let p = await plan();
  assert.equal(p.areas[0].objs.length, 4);
  assert.equal(p.areas[0].objs[3].lib, pick.id);
  assert.equal(p.areas[0].objs[3].t, await g(pick.t));
  assert.equal(await blk().locator("[data-addlib]").inputValue(), "", "the select is back at its first choice");
  assert.equal((await offered()).includes(pick.id), false);
  // An edited library objective still counts as used.
  await blk().locator(".ob").nth(3).locator('[data-of="t"]').fill("נוסח אחר ליעד מהמאגר");
  assert.equal((await offered()).includes(pick.id), false);

  // A free objective: empty, evaluated at the plan's end, focused.
  await blk().locator("[data-addnew]").click();
  p = await plan();
  const free = p.areas[0].objs[4];
  assert.deepEqual([free.lib, free.t, free.m, free.when], ["", "", "", "20.06.2027"]);
  assert.deepEqual(Object.values(free.meth), ["", "", ""]);
  assert.equal(await page.evaluate(() => document.activeElement.closest(".ob") && document.activeElement.dataset.of), "t");
  await markBlock();
  await page.keyboard.type("יעד חופשי", { delay: 10 });
  const ob5 = blk().locator(".ob").nth(4);
  await ob5.locator('[data-of="m"]').fill("4 מתוך 5");
  await ob5.locator('[data-of="when"]').fill("סוף מחצית");
  const mid = p.staff[1].id;
  await ob5.locator(`[data-om="${mid}"]`).fill("שיחה שבועית");
  assert.equal(await blockKept(), true);
  let d = await stored();
  const o5 = d.students[0].areas[0].objs[4];
  assert.deepEqual([o5.t, o5.m, o5.when, o5.meth[mid]], ["יעד חופשי", "4 מתוך 5", "סוף מחצית", "שיחה שבועית"]);

  // Move up: the free one goes to fourth place; the first does not move.
  const ids = p.areas[0].objs.map((o) => o.id);
  await ob5.locator("[data-oup]").click();
  p = await plan();
  assert.deepEqual(p.areas[0].objs.map((o) => o.id), [ids[0], ids[1], ids[2], ids[4], ids[3]]);
  assert.equal(await blk().locator(".ob").nth(3).locator(".n").textContent(), "4");
  assert.equal(await blk().locator(".ob").nth(3).locator('[data-of="t"]').inputValue(), "יעד חופשי");
  assert.equal(await blk().locator(".ob").first().locator("[data-oup]").isDisabled(), true, "the first objective cannot go up");
  assert.equal(await blk().locator(".ob").last().locator("[data-odown]").isDisabled(), true, "nor the last down");
  await stored();

  // Remove the second objective and put it back at its number.
  const before = (await plan()).areas[0].objs;
  await blk().locator(".ob").nth(1).locator("[data-orm]").click();
  assert.equal(await page.textContent("#toastText"), "היעד נמחק.");
  assert.equal(await blk().locator(".ob").count(), 4);
  assert.equal(await page.textContent("#barInfo"), "תחום אחד · 4 יעדים · 3 אנשי צוות");
  assert.equal((await offered()).includes(before[1].lib), true, "a removed library objective is offered again");
  d = await stored();
  assert.equal(d.students[0].areas[0].objs.length, 4);
  await page.click('#toastBtns button:has-text("↩ ביטול")');
  assert.deepEqual((await plan()).areas[0].objs, before);
  assert.equal(await blk().locator(".ob").nth(1).locator(".n").textContent(), "2");
  await stored();
});

test("staff labels typed show in every method caption; at most 12 objectives; areas move and go", async () => {
  const row = page.locator("#staff .srow").nth(1);
  await markBlock();
  await row.locator('[data-f="label"]').fill("מחנכת הכיתה");
  await row.locator('[data-f="name"]').fill("רונית");
  const caps = await blk().locator(".ob").evaluateAll((obs) => obs.map((o) => o.querySelectorAll("[data-ml]")[1].textContent));
  assert.ok(caps.length >= 5 && caps.every((c) => c === "דרכי עבודה: מחנכת הכיתה (רונית)"), caps.join("|"));
  assert.equal(await blockKept(), true);
  await stored();

  while ((await plan()).areas[0].objs.length < 12) await blk().locator("[data-addnew]").click();
  await blk().locator("[data-addnew]").click();
  assert.equal((await plan()).areas[0].objs.length, 12);
  assert.match(await page.textContent("#toastText"), /עד 12 יעדים/);
  const lib = await L();
  const left = await blk().locator("[data-addlib] option").evaluateAll((o) => o.map((x) => x.value).filter(Boolean));
  await blk().locator("[data-addlib]").selectOption(left[0]);
  assert.equal((await plan()).areas[0].objs.length, 12);
  for (let i = 0; i < 6; i++) await blk().locator(".ob").last().locator("[data-orm]").click();

  // A second domain, moved above the first, then removed with a confirmation.
  await page.click("#addArea");
  await page.click('#dpick [data-d="math"]');
  const second = page.locator("#areas .area").nth(1);
  await second.locator("[data-aup]").click();
  assert.deepEqual((await plan()).areas.map((a) => a.d), ["math", "read"]);
  assert.match(await page.locator("#areas .area h3").first().textContent(), / 1\. חשבון/);
  assert.match(await page.locator("#areas .area h3").nth(1).textContent(), / 2\. קריאה/);
  assert.equal(await page.locator("#areas .area").first().locator("[data-aup]").isDisabled(), true, "the first area cannot go up");
  await page.locator("#areas .area").first().locator("[data-arm]").click();
  const mathName = await page.evaluate(() => Core.dom("math").n);
  assert.equal(await page.textContent("#askTitle"), `למחוק את התחום "${mathName}"?`);
  assert.equal(await page.textContent("#askText"), "קו הבסיס, המטרה והיעדים של התחום יימחקו.");
  await page.click("#askYes");
  assert.deepEqual((await plan()).areas.map((a) => a.d), ["read"]);
  assert.deepEqual(await page.locator("#sl .si small").allTextContents(), ["כיתה ג׳ · תחום אחד"]);
  assert.ok(lib.obj.length > 0);
  await stored();
});

test("the plan written through the window comes back intact after a reload; a filled block", async () => {
  // One more domain, fully worked, so the reload has plenty to keep.
  await page.click("#addArea");
  await page.click('#dpick [data-d="comp"]');
  const comp = page.locator("#areas .area").nth(1);
  await comp.locator('[data-chip="s"][data-i="1"]').click();
  await comp.locator('[data-chip="d"][data-i="2"]').click();
  await comp.locator('[data-af="raw"]').fill("מתקשה לענות על שאלות היסק");
  await comp.locator("[data-auto-objs]").click();
  await page.fill("#fNotes", "רקע כללי קצר");
  const want = await plan();
  const fields = async () => page.locator("#main input[type=text], #main input[type=date], #main textarea, #main select")
    .evaluateAll((els) => els.map((e) => e.value));
  const shown = await fields();
  await stored();
  await page.reload();
  await page.waitForFunction(() => Editor.arrived());
  assert.deepEqual(await plan(), want);
  // Blocks out of view are drawn as they come near it.
  await h.drawAreas(page);
  assert.deepEqual(await fields(), shown);
  assert.equal(await page.locator('[data-chip][aria-pressed="true"]').count(), want.areas.reduce((n, a) => n + a.str.length + a.dif.length, 0));
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.locator("#areas .area").first().scrollIntoViewIfNeeded();
  await h.shot(page, "area-block-read", { fullPage: false });
  // The sticky header and bar would float over a tall element's picture.
  await page.locator("#areas .area").nth(1).screenshot({ path: require("path").join(h.ARTIFACTS, "area-block-comp.png"),
    style: ".top, .bar, #sig { position: static !important; }" });
  assert.deepEqual(await h.axe(page, "area blocks"), []);
  assert.deepEqual(page.errors, []);
});
