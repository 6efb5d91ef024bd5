// The Windows installer under Wine, as a school's IT would run it: silently
// (/S), for the current user without administrator rights. The program lands
// in %LocalAppData%\Programs\Pravik with a Start-menu shortcut and an entry
// in the list of programs; the installed program serves "/"; the silent
// uninstaller removes all that and leaves the teacher's plans.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { App, ROOT, WINE, sleep, waitFor } = require("../server/lib/harness");

const SETUP = path.join(process.env.PRAVIK_BUILD_DIR || "", "Pravik-Setup-1.1.1.exe");

test("silent install, the installed program serves, silent uninstall keeps the plans",
  { skip: !WINE && "the Windows installer runs under Wine, in the Windows build's tests", timeout: 180000 }, async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-setup-"));
  const prefix = path.join(home, ".wine");
  const env = { ...process.env, WINEPREFIX: prefix, WINEDEBUG: "-all", LANG: "C.UTF-8", HOME: home };
  const wine = (...args) => execFileSync(WINE, args, { env, stdio: ["ignore", "pipe", "ignore"], encoding: "utf8" });
  try {
    execFileSync(path.join(ROOT, "scripts/wine-prefix.sh"), ["copy", process.env.PRAVIK_WINE_TEMPLATE, prefix, home]);
    wine(SETUP, "/S");
    // %LocalAppData% is the test's .cache, %AppData% its .config.
    const dir = path.join(home, ".cache", "Programs", "Pravik");
    const startMenu = path.join(home, ".config", "Microsoft", "Windows", "Start Menu", "Programs", "Pravik.lnk");
    assert.deepEqual(fs.readdirSync(dir).sort(), ["pravik.exe", "uninstall.exe"]);
    assert.ok(fs.existsSync(startMenu), "a Start-menu shortcut");
    const key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TorvanePravik";
    const entry = wine("reg", "query", key);
    assert.match(entry, /DisplayName\s+REG_SZ\s+Pravik/);
    assert.match(entry, /DisplayVersion\s+REG_SZ\s+1\.1\.1/);
    assert.match(entry, /QuietUninstallString\s+REG_SZ\s+"C:\\users\\[^\\]+\\AppData\\Local\\Programs\\Pravik\\uninstall\.exe" \/S/);

    const app = new App({ home, bin: path.join(dir, "pravik.exe") });
    await app.start();
    try {
      const page = await app.req({ path: "/" });
      assert.equal(page.status, 200);
      assert.ok(page.body.includes('data-app="TorvanePravik"'));
      assert.match((await app.api("/api/data", { v: 1, students: [{ name: "דנה" }] })).json.rev, /^[0-9a-f]{16}$/);
      assert.equal((await app.api("/api/csv", { name: "דנה", text: "x" })).status, 200);
    } finally {
      await app.stop();
    }
    const data = path.join(home, ".config", "TorvanePravik", "data.json");
    const plans = fs.readFileSync(data, "utf8");

    // The uninstaller runs a copy of itself from the temporary folder and
    // returns at once: wait for its work.
    wine(path.join(dir, "uninstall.exe"), "/S");
    await waitFor(() => !fs.existsSync(dir), 30000).catch(() => assert.fail(`left: ${fs.readdirSync(dir)}`));
    assert.ok(!fs.existsSync(startMenu), "the shortcut is gone");
    assert.throws(() => wine("reg", "query", key), "the programs-list entry is gone");
    assert.equal(fs.readFileSync(data, "utf8"), plans, "the plans stay");
    assert.ok(fs.existsSync(path.join(home, "Documents", "Pravik", "דנה.csv")), "the output folder stays");
  } finally {
    try { execFileSync(path.join(path.dirname(WINE), "wineserver"), ["-k"], { env, stdio: "ignore" }); } catch (e) { /* none */ }
    await sleep(100);
    fs.rmSync(home, { recursive: true, force: true });
  }
});
