// The files the real binary writes, under attack and under strain: links
// planted at the names it writes, a full disk, many saves of one name at
// once, long and hidden names, the end of the program during a PDF export,
// and what it clears away at start.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { App, WINE, linuxOnly, sleep, waitFor } = require("./lib/harness");

const SAVE_FAILED = "השמירה לא הצליחה";
const REV = /^[0-9a-f]{16}$/;
const WORD_FAILED = "שמירת קובץ ה-Word לא הצליחה";
const PDF_FAILED = "שמירת ה-PDF לא הצליחה. אפשר להשתמש ב\"הדפסה\" ולבחור שם \"Microsoft Print to PDF\".";
const DOC = { blocks: [{ t: "p", runs: [{ text: "שלום" }] }] };

// The stand-in browser acts on the file name it is given; printing, it
// notes its pid.
const PRINTER = `
out=""
for a in "$@"; do case "$a" in --print-to-pdf=*) out="\${a#--print-to-pdf=}";; esac; done
[ -z "$out" ] && exit 0
echo $$ >> "$(dirname "$0")/browser.pids"
case "$out" in
  *hang*) head -c 600 /dev/zero > "$out"; sleep 600 & wait;;
  *pause*) sleep 0.3; head -c 600 /dev/zero > "$out";;
  *squat*) head -c 600 /dev/zero > "$out"; printf theirs > "\${out%.part.pdf}";;
  *) head -c 600 /dev/zero > "$out";;
esac
exit 0
`;

function today() {
  const d = new Date();
  const p = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

const list = (dir) => (fs.existsSync(dir) ? fs.readdirSync(dir).sort() : []);
const leftovers = (dir) => list(dir).filter((n) => /\.tmp$|\.part\.pdf$/.test(n));
const isLink = (p) => { try { return fs.lstatSync(p).isSymbolicLink(); } catch (e) { return false; } };

// A folder outside the program's own, with files that must never change.
function victims(home) {
  const dir = path.join(home, "victims");
  fs.mkdirSync(dir, { recursive: true });
  return (name) => {
    const p = path.join(dir, name);
    fs.writeFileSync(p, "untouched " + name);
    return p;
  };
}

// The processes of a process group that are still alive (zombies are not).
function groupMembers(pgid) {
  const out = [];
  for (const d of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${d}/stat`, "utf8"); } catch (e) { continue; }
    const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (f[0] !== "Z" && Number(f[2]) === pgid) out.push(Number(d));
  }
  return out;
}
const pgidOf = (pid) => {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[2]);
};
const browserPids = (app) => {
  const f = path.join(app.bin, "browser.pids");
  return fs.existsSync(f) ? fs.readFileSync(f, "utf8").split("\n").filter(Boolean).map(Number) : [];
};

test("links planted at the names the program writes are never written through",
  { skip: linuxOnly("Wine shows a Linux symbolic link to a Windows program as the file it points to") }, async (t) => {
  const app = await new App({ browserScript: PRINTER }).start();
  try {
    const victim = victims(app.home);
    const cfg = (n) => path.join(app.config, n);
    const docs = (n) => path.join(app.docs, n);
    await app.api("/api/state"); // makes the output folder
    fs.mkdirSync(cfg("backups"), { recursive: true });
    // [case, where the link is planted, the save, what must hold afterwards]
    const rows = [
      ["the old fixed temporary name of data.json", cfg("data.json.tmp"),
        () => app.api("/api/data", '{"v":1,"a":1}'),
        (r) => { assert.match(r.json.rev, REV); assert.equal(fs.readFileSync(cfg("data.json"), "utf8"), '{"v":1,"a":1}'); }],
      ["the old fixed temporary name of the day's backup", cfg(`backups/data-${today()}.json.tmp`),
        () => { fs.rmSync(cfg(`backups/data-${today()}.json`), { force: true }); return app.api("/api/data", '{"v":1,"b":1}'); },
        () => assert.equal(fs.readFileSync(cfg(`backups/data-${today()}.json`), "utf8"), '{"v":1,"b":1}')],
      ["the old fixed temporary name of draft.json", cfg("draft.json.tmp"),
        () => app.api("/api/draft", "[1]"),
        (r) => { assert.deepEqual(r.json, { ok: true }); assert.equal(fs.readFileSync(cfg("draft.json"), "utf8"), "[1]"); }],
      ["the old fixed temporary name of prefs.json", cfg("prefs.json.tmp"),
        () => app.api("/api/accept"),
        (r) => { assert.deepEqual(r.json, { ok: true }); assert.match(fs.readFileSync(cfg("prefs.json"), "utf8"), /"accepted": true/); }],
      // The day's backup already there as a link: no backup is made today.
      ["the day's backup", cfg(`backups/data-${today()}.json`),
        () => app.api("/api/data", '{"v":1,"c":1}'),
        (r) => { assert.match(r.json.rev, REV); assert.ok(isLink(cfg(`backups/data-${today()}.json`))); }],
      // data.json (and the other two) as a link is the user's own doing: the
      // save takes the name for a file of its own and leaves the target alone.
      ["data.json itself", cfg("data.json"),
        () => app.api("/api/data", '{"v":1,"d":1}'),
        () => { assert.ok(!isLink(cfg("data.json"))); assert.equal(fs.readFileSync(cfg("data.json"), "utf8"), '{"v":1,"d":1}'); }],
      ["the PDF printer's part file", docs("linked.pdf.part.pdf"),
        () => app.api("/api/pdf", { name: "linked", data: {} }),
        (r) => { assert.deepEqual(r.json, { path: docs("linked.pdf") }); assert.equal(fs.statSync(docs("linked.pdf")).size, 600); }],
      // Links at the free names: each counts as taken.
      ["a CSV file's name", docs("taken.csv"),
        () => app.api("/api/csv", { name: "taken", text: "x" }),
        (r) => assert.deepEqual(r.json, { path: docs("taken (2).csv") })],
      ["a backup file's name", docs("taken.pravik"),
        () => app.api("/api/backupfile", { name: "taken", data: { v: 1 } }),
        (r) => assert.deepEqual(r.json, { path: docs("taken (2).pravik") })],
      ["a Word file's name", docs("taken.docx"),
        () => app.api("/api/docx", { name: "taken", doc: DOC }),
        (r) => assert.deepEqual(r.json, { path: docs("taken (2).docx") })],
      ["a PDF file's name", docs("taken.pdf"),
        () => app.api("/api/pdf", { name: "taken", data: {} }),
        (r) => assert.deepEqual(r.json, { path: docs("taken (2).pdf") })],
    ];
    for (const [name, at, save, check] of rows) {
      await t.test(name, async () => {
        const target = victim(name.replace(/\W+/g, "-"));
        fs.rmSync(at, { force: true });
        fs.symlinkSync(target, at);
        check(await save());
        assert.equal(fs.readFileSync(target, "utf8"), "untouched " + path.basename(target), "the link's target");
        for (const dir of [app.config, cfg("backups"), app.docs])
          assert.deepEqual(leftovers(dir).filter((n) => !isLink(path.join(dir, n))), [], `no temporary file in ${dir}`);
      });
    }
    // A dangling link is a name taken too, and nothing is made at its end.
    fs.symlinkSync(path.join(app.home, "victims", "made"), docs("dangling.csv"));
    assert.deepEqual((await app.api("/api/csv", { name: "dangling", text: "x" })).json, { path: docs("dangling (2).csv") });
    assert.ok(!fs.existsSync(path.join(app.home, "victims", "made")));
  } finally {
    await app.stop();
  }
});

test("a full disk: the save fails with its message, the old file stays, nothing is left behind", { skip: (process.getuid() !== 0 && "needs root to mount a small tmpfs") || linuxOnly("the small disk is mounted inside the test home, under the prefix") }, async (t) => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-full-"));
  const mounts = [path.join(home, ".config"), path.join(home, "Documents")];
  for (const m of mounts) {
    fs.mkdirSync(m, { recursive: true });
    execFileSync("mount", ["-t", "tmpfs", "-o", "size=2m", "tmpfs", m]);
  }
  const fill = (dir) => {
    const fd = fs.openSync(path.join(dir, "filler"), "w");
    const chunk = Buffer.alloc(65536, 1);
    try { for (;;) fs.writeSync(fd, chunk); } catch (e) { assert.equal(e.code, "ENOSPC"); } finally { fs.closeSync(fd); }
  };
  const app = new App({ home, browserScript: PRINTER });
  try {
    await app.start();
    const data = path.join(app.config, "data.json");
    const old = JSON.stringify({ v: 1, old: true });
    assert.match((await app.api("/api/data", old)).json.rev, REV);
    await app.api("/api/state"); // makes the output folder
    fill(mounts[0]);
    fill(mounts[1]);
    const big = JSON.stringify({ v: 1, pad: "ב".repeat(300000) }); // also past the size checked alongside
    const rows = [
      ["data, small", "/api/data", '{"v":1,"new":true}', { error: SAVE_FAILED }],
      ["data, large", "/api/data", big, { error: SAVE_FAILED }],
      // The teacher reads the Hebrew message; the system's own text goes to the log.
      ["draft", "/api/draft", big, { error: SAVE_FAILED },
        /pravik: \/api\/draft: write \S+\/draft\.json\.[0-9a-f]{16}\.tmp: no space left on device\n/],
      ["preferences", "/api/adseen", { id: "x".repeat(70) }, { error: SAVE_FAILED },
        /pravik: \/api\/adseen: (write|sync) \S+\/prefs\.json\.[0-9a-f]{16}\.tmp: no space left on device\n/],
      ["CSV", "/api/csv", { name: "רשימה", text: "א".repeat(100000) }, { error: SAVE_FAILED }],
      ["backup file", "/api/backupfile", `{"name":"גיבוי","data":${big}}`, { error: SAVE_FAILED }],
      ["Word", "/api/docx", { name: "תח״י", doc: DOC }, { error: WORD_FAILED }],
      ["PDF", "/api/pdf", { name: "תח״י", data: {} }, { error: PDF_FAILED }],
    ];
    for (const [name, route, body, want, log] of rows) {
      await t.test(name, async () => {
        const r = await app.api(route, body);
        assert.equal(r.status, 400, r.body);
        assert.deepEqual(r.json, want);
        // Standard error reaches the test through a pipe, maybe after the answer.
        if (log) await waitFor(() => log.test(app.stderr)).catch(() => {});
        if (log) assert.match(app.stderr, log);
        assert.equal(fs.readFileSync(data, "utf8"), old, "data.json is the old one, whole");
        for (const dir of [app.config, path.join(app.config, "backups"), app.docs])
          assert.deepEqual(leftovers(dir), [], `nothing left in ${dir}`);
        assert.deepEqual(list(app.docs), [], "no file for the user");
      });
    }
    // Space returned: the same saves work.
    for (const m of mounts) fs.rmSync(path.join(m, "filler"));
    assert.match((await app.api("/api/data", big)).json.rev, REV);
    assert.equal(fs.readFileSync(data, "utf8"), big);
    assert.deepEqual((await app.api("/api/csv", { name: "רשימה", text: "x" })).json, { path: path.join(app.docs, "רשימה.csv") });
    assert.deepEqual((await app.api("/api/pdf", { name: "תח״י", data: {} })).json, { path: path.join(app.docs, "תח״י.pdf") });
  } finally {
    await app.stop();
    for (const m of mounts) execFileSync("umount", [m]);
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test("a PDF whose name is taken while the browser prints fails as a PDF and leaves the other file alone", async () => {
  const app = await new App({ browserScript: PRINTER }).start();
  try {
    const r = await app.api("/api/pdf", { name: "squat", data: {} });
    assert.deepEqual([r.status, r.json], [400, { error: PDF_FAILED }]);
    assert.match(app.stderr, /pravik: \/api\/pdf: .*file exists\n/);
    assert.equal(fs.readFileSync(path.join(app.docs, "squat.pdf"), "utf8"), "theirs");
    assert.deepEqual(list(app.docs), ["squat.pdf"]);
  } finally {
    await app.stop();
  }
});

test("30 saves of one name at the same moment: 30 files, 30 names, each with its own content", async (t) => {
  const app = await new App({ browserScript: PRINTER }).start();
  try {
    const N = 30;
    // [route, extension, the body of save i, the content file i must have]
    const kinds = [
      ["/api/csv", ".csv", (i) => ({ name: "אותו שם", text: `שורה ${i}` }), (i) => Buffer.from(`\ufeffשורה ${i}`)],
      ["/api/backupfile", ".pravik", (i) => `{"name":"אותו שם","data":{"i":${i}}}`, (i) => Buffer.from(`{"i":${i}}`)],
      ["/api/docx", ".docx", () => ({ name: "אותו שם", doc: DOC }), null],
      ["/api/pdf", ".pdf", () => ({ name: "אותו שם pause", data: {} }), () => Buffer.alloc(600)],
    ];
    for (const [route, ext, body, content] of kinds) {
      await t.test(route, async () => {
        const answers = await Promise.all(Array.from({ length: N }, (_, i) => app.api(route, body(i))));
        const paths = answers.map((r) => r.json && r.json.path);
        answers.forEach((r, i) => assert.equal(r.status, 200, `${route} ${i}: ${r.body}`));
        assert.equal(new Set(paths).size, N, "30 distinct answered paths");
        const files = list(app.docs).filter((n) => n.endsWith(ext));
        assert.equal(files.length, N, "30 files");
        assert.deepEqual(files.map((n) => path.join(app.docs, n)).sort(), [...paths].sort());
        if (content) paths.forEach((p, i) => assert.deepEqual(fs.readFileSync(p), content(i), p));
        assert.deepEqual(leftovers(app.docs), []);
      });
    }
  } finally {
    await app.stop();
  }
});

test("names: 60 four-byte letters export twice as PDF and Word; direction marks and leading dots go", async (t) => {
  const app = await new App({ browserScript: PRINTER }).start();
  try {
    const long = "𝒜".repeat(60);
    const kept = "𝒜".repeat(54); // every name made from it fits 255 bytes
    for (const [route, ext, body] of [["/api/pdf", ".pdf", { name: long, data: {} }], ["/api/docx", ".docx", { name: long, doc: DOC }]]) {
      await t.test(route, async () => {
        const a = await app.api(route, body);
        const b = await app.api(route, body);
        assert.deepEqual(a.json, { path: path.join(app.docs, kept + ext) });
        assert.deepEqual(b.json, { path: path.join(app.docs, kept + " (2)" + ext) });
        assert.ok(fs.statSync(b.json.path).size > 0);
      });
    }
    const rows = [
      ["\u202Efdp.exe", "fdp.exe.csv"],
      ["\u2067דנה\u2069 \u200Fכהן\u200E", "דנה כהן.csv"],
      ["a\u200Bb\u200Dc\uFEFF", "abc.csv"],
      [".bashrc", "bashrc.csv"],
      ["\u200B..profile", "profile.csv"],
    ];
    for (const [name, file] of rows) {
      await t.test(JSON.stringify(name), async () => {
        const r = await app.api("/api/csv", { name, text: "x" });
        assert.deepEqual(r.json, { path: path.join(app.docs, file) });
      });
    }
  } finally {
    await app.stop();
  }
});

test("the program's end during a PDF export ends its browser, and the next start clears the part file",
  { skip: linuxOnly("watches process groups and POSIX signals; under Wine the job object is checked by the next test") }, async (t) => {
  const rows = [
    ["SIGKILL", (app) => app.proc.kill("SIGKILL")],
    ["SIGTERM", (app) => app.proc.kill("SIGTERM")],
    ["SIGINT", (app) => app.proc.kill("SIGINT")],
    ["/api/quit", (app) => app.api("/api/quit", {})],
  ];
  for (const [how, end] of rows) {
    await t.test(how, async () => {
      const home = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-end-"));
      let group = 0;
      try {
        const app = await new App({ home, browserScript: PRINTER }).start();
        const part = path.join(app.docs, "hang.pdf.part.pdf");
        const pending = app.api("/api/pdf", { name: "hang", data: {} }).catch(() => null);
        const pid = await waitFor(() => browserPids(app)[0]);
        group = pgidOf(pid);
        assert.notEqual(group, pgidOf(app.proc.pid), "the browser has a process group of its own");
        await waitFor(() => groupMembers(group).length >= 2 && fs.existsSync(part) && fs.statSync(part).size === 600);
        await end(app);
        await app.exited;
        await pending;
        const until = Date.now() + 2000;
        while (groupMembers(group).length && Date.now() < until) await sleep(20);
        assert.deepEqual(groupMembers(group), [], "no browser process is left after 2 s");

        const next = await new App({ home, browserScript: "exit 0" }).start();
        try {
          assert.deepEqual(leftovers(next.docs), [], "no part file after the next start");
        } finally {
          await next.stop();
        }
      } finally {
        if (group) for (const p of groupMembers(group)) try { process.kill(p, "SIGKILL"); } catch (e) { /* gone */ }
        fs.rmSync(home, { recursive: true, force: true });
      }
    });
  }
});

// Under Wine the printing browser is a Windows process: its command line,
// Windows path first, is what Linux shows of it.
const windowsBrowsers = (app) => {
  const exe = app.native(app.browser.file);
  const out = [];
  for (const d of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    let cmd = "";
    try { cmd = fs.readFileSync(`/proc/${d}/cmdline`, "utf8"); } catch (e) { continue; }
    if (cmd.startsWith(exe)) out.push(Number(d));
  }
  return out;
};

test("the printing browser runs in a job object: the time limit and the program's end end it",
  { skip: !WINE && "Windows job objects; on Linux the test above checks the process groups" }, async (t) => {
  const rows = [
    // The 600 bytes written before the limit still make a PDF of them.
    ["the time limit", { PRAVIK_PDF_TIMEOUT_MS: "2000" }, async (app, pending) => assert.equal((await pending).status, 200)],
    ["a killed program", {}, async (app) => { app.proc.kill("SIGKILL"); await app.exited; }],
  ];
  for (const [how, env, end] of rows) {
    await t.test(how, async () => {
      const home = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-job-"));
      let app = null;
      try {
        app = await new App({ home, env }).start();
        const part = path.join(app.docs, "hangfile.pdf.part.pdf");
        const pending = app.api("/api/pdf", { name: "hangfile", data: {} }).catch(() => null);
        await waitFor(() => browserPids(app).length && fs.existsSync(part) && fs.statSync(part).size === 600, 10000);
        assert.equal(windowsBrowsers(app).length, 1, "the stand-in browser is printing");
        await end(app, pending);
        await waitFor(() => windowsBrowsers(app).length === 0, 5000).catch(() => assert.fail("the browser outlived its job"));
        await app.stop();
        const next = await new App({ home }).start();
        try {
          assert.deepEqual(leftovers(next.docs), [], "no part file after the next start");
        } finally {
          await next.stop();
        }
      } finally {
        if (app) await app.stop();
        fs.rmSync(home, { recursive: true, force: true });
      }
    });
  }
});

test("at start, what killed runs left goes, and nothing else; not while another copy runs", async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-start-"));
  const cfg = path.join(home, ".config", "TorvanePravik");
  const docs = path.join(home, "Documents", "Pravik");
  const backups = path.join(cfg, "backups");
  const hist = path.join(cfg, "history");
  const pieces = path.join(hist, "pieces");
  for (const d of [cfg, docs, backups, pieces]) fs.mkdirSync(d, { recursive: true });
  const victim = victims(home)("target");
  // [folder, name, whether the start removes it]
  const rows = [
    [cfg, "data.json.0123456789abcdef.tmp", true],
    [cfg, "prefs.json.fedcba9876543210.tmp", true],
    [cfg, "data.json.tmp", true],
    [cfg, "draft.json.tmp", true],
    [cfg, "prefs.json.tmp", true],
    [cfg, "data.json", false],
    [cfg, "notes.tmp", false],
    [cfg, "data.json.0123456789ABCDEF.tmp", false],
    [backups, "data-2024-01-01.json.0123456789abcdef.tmp", true],
    [backups, "data-2024-01-01.json.tmp", true],
    [backups, "data-2024-01-01.json", false],
    [cfg, "data-damaged-2024-01-01-101010.json", false],
    [cfg, "prefs-damaged-2024-01-01-101010.json", false],
    [hist, "1700000000000.json.0123456789abcdef.tmp", true],
    [hist, "1700000000000.json", false],
    [pieces, "0123456789abcdef0123456789abcdef.json.0123456789abcdef.tmp", true],
    [pieces, "0123456789abcdef0123456789abcdef.json", false],
    [docs, "תח״י.pdf.part.pdf", true],
    [docs, "x (2).pdf.part.pdf", true],
    [docs, "x.docx.0123456789abcdef.tmp", true],
    [docs, "x.csv.0123456789abcdef.tmp", true],
    [docs, "x.part.pdf", false],
    [docs, "x.pdf", false],
    [docs, "mine.tmp", false],
  ];
  const plant = () => {
    for (const [dir, name] of rows) fs.writeFileSync(path.join(dir, name), "x");
    // The link goes, its target stays (Linux: Wine shows a Linux link as its target).
    if (!WINE) fs.symlinkSync(victim, path.join(docs, "link.pdf.part.pdf"));
  };
  const kept = (dir) => rows.filter((r) => r[0] === dir && !r[2]).map((r) => r[1]).sort();
  let first = null;
  try {
    // While another copy of these folders runs (on a port of its own), a
    // start leaves everything: those could be its writes under way.
    first = await new App({ home, browserScript: "exit 0" }).start();
    plant();
    const second = await new App({ home, browserScript: "exit 0" }).start();
    await second.stop();
    for (const [dir, name] of rows) assert.ok(fs.existsSync(path.join(dir, name)), `${name} stays while the first copy runs`);
    if (!WINE) assert.ok(isLink(path.join(docs, "link.pdf.part.pdf")));
    await first.stop();
    first = null;

    const third = await new App({ home, browserScript: "exit 0" }).start();
    await third.stop();
    assert.deepEqual(list(cfg).filter((n) => n !== "backups" && n !== "history"), kept(cfg));
    assert.deepEqual(list(backups), kept(backups));
    assert.deepEqual(list(hist).filter((n) => n !== "pieces"), kept(hist));
    assert.deepEqual(list(pieces), kept(pieces));
    assert.deepEqual(list(docs), kept(docs));
    assert.equal(fs.readFileSync(victim, "utf8"), "untouched target");
  } finally {
    if (first) await first.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test("a full disk while the teacher types: saves by plan, settings and the snapshots before them fail in Hebrew, data.json stays, all is saved when space returns", { skip: process.getuid() !== 0 && "needs root to mount a small tmpfs" }, async (t) => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-full-"));
  const mount = path.join(home, ".config");
  fs.mkdirSync(mount, { recursive: true });
  execFileSync("mount", ["-t", "tmpfs", "-o", "size=2m", "tmpfs", mount]);
  const app = new App({ home });
  try {
    await app.start();
    const data = path.join(app.config, "data.json");
    const plans = ["a", "b", "c"].map((id) => ({ id, name: id, notes: "ש".repeat(40000) }));
    let base = (await app.api("/api/data", JSON.stringify({ v: 1, students: plans, cur: "a" }))).json.rev;
    // The first plan save takes a snapshot: every plan is in the history.
    base = (await app.api("/api/plan", { base, plan: { ...plans[0], name: "a1" } })).json.rev;
    const old = fs.readFileSync(data, "utf8");
    const fd = fs.openSync(path.join(mount, "filler"), "w");
    try { for (;;) fs.writeSync(fd, Buffer.alloc(65536, 1)); } catch (e) { assert.equal(e.code, "ENOSPC"); } finally { fs.closeSync(fd); }
    const typed = { ...plans[1], name: "b1", notes: "ב".repeat(50000) };
    const rows = [
      ["a plan", "/api/plan", { base, plan: typed }],
      ["a new plan", "/api/plan", { base, plan: { id: "d", notes: "ד".repeat(30000) } }],
      ["a delete: its snapshot cannot be written", "/api/plan", { base, delete: "c" }],
      ["the settings", "/api/settings", { base, set: { school: "אלון" } }],
      ["a restore", `/api/data?base=${base}&step=restore`, JSON.stringify({ v: 1, students: [] })],
    ];
    const dirs = [app.config, path.join(app.config, "history"), path.join(app.config, "history", "pieces")];
    const before = (await app.api("/api/history")).json;
    for (const [name, route, body] of rows) {
      await t.test(name, async () => {
        const r = await app.api(route, body);
        assert.deepEqual([r.status, r.json], [400, { error: SAVE_FAILED }]);
        assert.equal(fs.readFileSync(data, "utf8"), old, "data.json is the old one, whole");
        assert.equal((await app.api("/api/rev")).json.rev, base);
        for (const dir of dirs) assert.deepEqual(leftovers(dir), [], `nothing left in ${dir}`);
        assert.deepEqual((await app.api("/api/history")).json, before, "no snapshot half made");
      });
    }
    fs.rmSync(path.join(mount, "filler"));
    // The window saves again what it kept: each save now goes through.
    base = (await app.api("/api/plan", { base, plan: typed })).json.rev;
    base = (await app.api("/api/plan", { base, delete: "c" })).json.rev;
    const stored = JSON.parse(fs.readFileSync(data, "utf8"));
    assert.deepEqual(stored.students.map((p) => p.name), ["a1", "b1"]);
    const h = (await app.api("/api/history")).json;
    assert.equal(h[0].step, "delete");
    const back = (await app.api("/api/historyread", { id: h[0].id })).json;
    assert.deepEqual(back.students.map((p) => p.name), ["a1", "b1", "c"], "the delete can be undone from the history");
  } finally {
    await app.stop();
    execFileSync("umount", [mount]);
    fs.rmSync(home, { recursive: true, force: true });
  }
});
