// The Debian package, as a user gets it: CPack makes the .deb from the build;
// apt resolves every run-time dependency it declares on this system; dpkg
// installs it (into a root of the test's own, so the machine's own /usr stays
// as it was), the installed program serves "/", and removing the package
// leaves the teacher's plans where they were.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { App, WINE } = require("../server/lib/harness");

const BUILD = process.env.PRAVIK_BUILD_DIR;

test("the .deb: its files and dependencies, installed it serves, removed it keeps the plans", { skip: WINE && "the Linux build's package", timeout: 300000 }, async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-deb-"));
  try {
    execFileSync("cpack", ["-G", "DEB", "--config", path.join(BUILD, "CPackConfig.cmake"), "-B", work], { stdio: "ignore" });
    const deb = fs.readdirSync(work).find((n) => n.endsWith(".deb"));
    assert.equal(deb, "pravik_1.1.1_amd64.deb");
    const pkg = path.join(work, deb);
    const field = (f) => execFileSync("dpkg-deb", ["-f", pkg, f], { encoding: "utf8" }).trim();
    assert.equal(field("Package"), "pravik");
    assert.equal(field("Version"), "1.1.1");
    assert.match(field("Depends"), /libcurl4/);
    assert.match(field("Depends"), /libzip4/);
    assert.match(field("Recommends"), /chromium/);
    const files = execFileSync("dpkg-deb", ["-c", pkg], { encoding: "utf8" });
    for (const f of ["./usr/bin/pravik", "./usr/share/applications/pravik.desktop",
      ...[256, 64, 48, 32, 24, 16].map((s) => `./usr/share/icons/hicolor/${s}x${s}/apps/pravik.png`)])
      assert.ok(files.includes(f + "\n"), `${f} in the package`);
    // Every declared dependency can be had here: apt plans the install without complaint.
    const plan = execFileSync("apt-get", ["-s", "-q", "install", pkg], { encoding: "utf8" });
    assert.match(plan, /Inst pravik /);

    // Installed into a root of its own.
    const root = path.join(work, "root");
    for (const d of ["var/lib/dpkg/updates", "var/lib/dpkg/info"]) fs.mkdirSync(path.join(root, d), { recursive: true });
    fs.writeFileSync(path.join(root, "var/lib/dpkg/status"), "");
    const dpkg = (...args) => execFileSync("dpkg", [`--root=${root}`, "--force-depends", "--force-not-root", "--log=/dev/null", ...args], { stdio: "ignore" });
    dpkg("-i", pkg);
    const bin = path.join(root, "usr/bin/pravik");
    assert.ok(fs.statSync(bin).mode & 0o111, "the program is executable");
    execFileSync("desktop-file-validate", [path.join(root, "usr/share/applications/pravik.desktop")]);

    const home = path.join(work, "home");
    const app = new App({ home, bin });
    await app.start();
    try {
      const page = await app.req({ path: "/" });
      assert.equal(page.status, 200);
      assert.ok(page.body.includes('data-app="TorvanePravik"'));
      assert.match((await app.api("/api/data", { v: 1, students: [] })).json.rev, /^[0-9a-f]{16}$/);
    } finally {
      await app.stop();
    }
    const data = path.join(home, ".config", "TorvanePravik", "data.json");
    const before = fs.readFileSync(data, "utf8");

    dpkg("-r", "pravik");
    assert.ok(!fs.existsSync(bin), "the program is gone");
    assert.ok(!fs.existsSync(path.join(root, "usr/share/applications/pravik.desktop")));
    assert.equal(fs.readFileSync(data, "utf8"), before, "the plans stay");
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
