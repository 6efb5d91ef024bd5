// A damaged data.json under the real program, each kind in turn (cut short,
// not JSON): the window says so and saves nothing over it, whatever the
// teacher clicks or types; the damaged bytes stay aside; asked, the window
// brings back the newest good copy. A byte-order mark before the data (an
// editor's doing) is read through: the plans load and stay, and a bad byte
// in prefs.json does not ask for the terms again.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const h = require("./helpers/app.js");

const BOM = Buffer.from([0xef, 0xbb, 0xbf]);
const KINDS = [
  ["cut short", (b) => b.subarray(0, Math.floor(b.length / 2))],
  ["not JSON", () => Buffer.from("זה לא JSON בכלל\n")],
  ["a byte-order mark", (b) => Buffer.concat([BOM, b])],
];

// The files of the configuration folder that hold these bytes.
function holders(dir, bytes) {
  const out = [];
  for (const n of fs.readdirSync(dir)) {
    const p = path.join(dir, n);
    if (fs.statSync(p).isFile() && fs.readFileSync(p).equals(bytes)) out.push(n);
  }
  return out;
}

for (const [kind, damage] of KINDS) {
  const title = kind === "a byte-order mark" ? "a data file behind a byte-order mark loads, and its plans stay" :
    `a damaged data file (${kind}) is never written over, and the newest good copy comes back`;
  test(title, async (t) => {
    const browser = await h.launch();
    let app = await h.startApp();
    t.after(async () => { await browser.close(); await app.stop(); });
    app.accept();
    // Two plans written, then a settings change: the history holds both plans.
    let page = await h.openMain(browser, app);
    for (const name of ["רוני", "שקד"]) {
      await page.click("#newBtn");
      await page.waitForFunction(() => document.activeElement && document.activeElement.id === "fName");
      await page.fill("#fName", name);
      await h.waitData(app, (d) => d.students.some((s) => s.name === name));
    }
    await page.click("#setBtn");
    await page.fill("#sSchool", "אלונים");
    await page.click("#sSave");
    const good = await h.waitData(app, (d) => d.set.school === "אלונים");
    await page.context().close();
    await app.stop();

    const bad = damage(fs.readFileSync(app.dataPath));
    fs.writeFileSync(app.dataPath, bad);
    const prefs = path.join(app.cfgDir, "prefs.json");
    fs.writeFileSync(prefs, Buffer.concat([Buffer.from("{\"accepted\": true,"), Buffer.from([0xff]), Buffer.from("\n")]));
    app = await h.startApp({ home: app.home });
    page = await h.openMain(browser, app, { accept: false });
    if (kind === "a byte-order mark") {
      await page.waitForFunction(() => typeof Editor !== "undefined" && Editor.arrived());
      assert.equal(await page.isVisible("#about"), false, "the terms are not asked again");
      assert.equal(await page.isVisible("#dmgDlg"), false);
      assert.deepEqual((await page.locator("#sl .si b").allTextContents()).sort(), ["רוני", "שקד"].sort());
      await page.fill("#fName", (await page.inputValue("#fName")) + " כהן");
      // Read as the server reads it: the mark skipped.
      const read = () => { const b = fs.readFileSync(app.dataPath); return JSON.parse(b.subarray(b.subarray(0, 3).equals(BOM) ? 3 : 0)); };
      let d = null;
      for (let i = 0; i < 80 && !(d && d.students.some((s) => / כהן$/.test(s.name))); i++) { await h.sleep(50); d = read(); }
      assert.ok(d.students.some((s) => / כהן$/.test(s.name)), "the change is saved");
      assert.equal(d.students.length, 2);
      assert.equal(d.set.school, "אלונים");
      assert.deepEqual(page.errors, []);
      return;
    }
    await page.locator("#dmgDlg").waitFor();
    await page.locator("#dmgBack").waitFor();
    assert.equal(await page.isVisible("#about"), false, "the terms are not asked again");
    const text = await page.textContent("#dmgText");
    const kept = /בשם (\S+)\. עד שבוחרים/.exec(text);
    assert.ok(kept, text);
    assert.ok(fs.readFileSync(path.join(app.cfgDir, kept[1])).equals(bad), "the damaged bytes are kept under the name shown");
    assert.match(await page.textContent("#dmgGood"), /^העותק התקין האחרון (מההיסטוריה|מהגיבוי היומי): \d\d\.\d\d\.\d{4} בשעה \d\d:\d\d, 2 תוכניות\.$/);
    if (kind === "cut short") await h.shot(page, "damaged-data");
    assert.deepEqual(await h.axe(page, "damaged"), []);

    // Whatever the teacher does first writes nothing over the damaged file.
    await page.keyboard.press("Escape");
    await page.click("#newBtn");
    await page.locator("#dmgDlg").waitFor();
    await page.keyboard.press("Escape");
    await page.click("#setBtn");
    await page.keyboard.type("שלום");
    await page.keyboard.press("Escape");
    await page.waitForTimeout(1500);
    assert.ok(fs.readFileSync(app.dataPath).equals(bad) || !fs.existsSync(app.dataPath), "data.json untouched");
    assert.ok(holders(app.cfgDir, bad).length >= 1, "the damaged bytes are still there");

    // Asked, the newest good copy comes back; the damaged file stays aside.
    await page.click("#backupBtn");
    await page.locator("#bkDmg").waitFor();
    await page.click("#bkDmgBtn");
    await page.locator("#dmgBack").waitFor();
    await page.click("#dmgBack");
    const d = await h.waitData(app, (x) => x.students.length === 2);
    assert.deepEqual(d.students.map((s) => s.name).sort(), ["רוני", "שקד"].sort());
    assert.deepEqual(d.students.map((s) => s.id).sort(), good.students.map((s) => s.id).sort());
    await page.locator("#sl .si").nth(1).waitFor();
    assert.deepEqual((await page.locator("#sl .si b").allTextContents()).sort(), ["רוני", "שקד"].sort());
    assert.ok(fs.readFileSync(path.join(app.cfgDir, kept[1])).equals(bad));
    // From now on the window saves as always.
    await page.fill("#fName", "רוני כהן");
    await h.waitData(app, (x) => x.students.some((s) => s.name === "רוני כהן"));
    assert.deepEqual(page.errors, []);
  });
}
