// The export endpoints of the real binary with a stand-in browser: request
// shapes, the print window, the PDF printer's command line, its file test,
// its time limit and the busy count, and the Word file.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { App, ROOT, WINE, readRecord, request, recorder, sleep, waitFor } = require("./lib/harness");
const { Core } = require(path.join(ROOT, "tests/web/load.js"));

const BAD = "המידע שנשלח לא תקין";
const NO_BROWSER = "לשמירה כ-PDF צריך את הדפדפן Edge שמגיע עם ווינדוס. אפשר להשתמש ב\"הדפסה\" ולבחור שם \"Microsoft Print to PDF\".";
const PDF_FAILED = "שמירת ה-PDF לא הצליחה. אפשר להשתמש ב\"הדפסה\" ולבחור שם \"Microsoft Print to PDF\".";
const plan = (f) => JSON.parse(fs.readFileSync(path.join(ROOT, "tests/fixtures/plans", f + ".json"), "utf8"));

// The stand-in browser acts on --print-to-pdf by the file name it is given,
// so one program serves every case.
const PRINTER = `
out=""
for a in "$@"; do case "$a" in --print-to-pdf=*) out="\${a#--print-to-pdf=}";; esac; done
[ -z "$out" ] && exit 0
case "$out" in
  *hangfile*) head -c 600 /dev/zero > "$out"; sleep 600;;
  *hang*) sleep 600;;
  *small*) head -c 499 /dev/zero > "$out";;
  *exact*) head -c 500 /dev/zero > "$out";;
  *none*) ;;
  *slow*) sleep 3; head -c 600 /dev/zero > "$out";;
  *) head -c 600 /dev/zero > "$out";;
esac
exit 0
`;

const lastRecord = (app) => readRecord(app.browser.log).at(-1);
const opened = (app) => app.opened();
const docsList = (app) => (fs.existsSync(app.docs) ? fs.readdirSync(app.docs).sort() : []);

test("bodies of the wrong shape are refused and store nothing", async () => {
  const app = await new App({ browserScript: PRINTER }).start();
  try {
    const rows = [
      ["/api/print", "[1,2]"],
      ["/api/print", '{"parts":"a"}'],
      ["/api/print", '{"parts":["a",3]}'],
      ["/api/print", '{"data":'],
      ["/api/pdf", '{"name":5}'],
      ["/api/pdf", '{"name":"x","parts":{}}'],
      ["/api/pdf", "not json"],
      ["/api/docx", '{"name":["x"]}'],
      ["/api/docx", '{"name":"x","doc":5}'],
      ["/api/docx", '{"name":"x","doc":{"blocks":"p"}}'],
      ["/api/docx", '{"name":"x","doc":{"blocks":[{"t":"p","runs":[{"text":"a","size":"big"}]}]}}'],
    ];
    const before = readRecord(app.browser.log).length;
    for (const [route, body] of rows) {
      const r = await app.api(route, body);
      assert.equal(r.status, 400, `${route} ${body}`);
      assert.deepEqual(r.json, { error: BAD }, `${route} ${body}`);
    }
    await sleep(300); // a window would have been started by now
    assert.equal(readRecord(app.browser.log).length, before, "no browser was started");
    assert.deepEqual(docsList(app), []);
    assert.deepEqual(await opened(app), []);
    // The envelope's checks come first.
    const r = await app.req({ method: "POST", path: "/api/pdf", body: "{}" });
    assert.equal(r.status, 403);
  } finally {
    await app.stop();
  }
});

test("print opens a window of 1000 by 800 on the job's page, which prints by itself", async () => {
  const app = await new App({ browserScript: PRINTER }).start();
  try {
    const data = plan("full");
    const r = await app.api("/api/print", { data, parts: ["a", "ב"] });
    assert.equal(r.status, 200);
    assert.deepEqual(r.json, { ok: true });
    const rec = await waitFor(() => readRecord(app.browser.log).find((a) => a.some((x) => x.includes("/kit?"))));
    const url = rec.find((a) => a.startsWith("--app=")).slice(6);
    const m = new RegExp(`^http://${app.address.replace(/\./g, "\\.")}/kit\\?auto=1&job=([0-9a-f]{20})$`).exec(url);
    assert.ok(m, url);
    assert.ok(rec.includes("--window-size=1000,800"));
    const page = await app.req({ path: `/kit?auto=1&job=${m[1]}` });
    assert.equal(page.status, 200);
    assert.ok(page.body.includes("var PARTS = [\"a\",\"ב\"];"));
    assert.ok(page.body.includes(`"name":"${data.student.name}"`));
    assert.ok(page.body.includes('<html lang="he" dir="rtl" translate="no">'));
    // Without data or parts the page gets null for both.
    await app.api("/api/print", {});
    const rec2 = await waitFor(() => readRecord(app.browser.log).filter((a) => a.some((x) => x.includes("/kit?")))[1]);
    const url2 = new URL(rec2.find((a) => a.startsWith("--app=")).slice(6));
    const page2 = await app.req({ path: url2.pathname + url2.search });
    assert.ok(page2.body.includes("var DATA = null;") && page2.body.includes("var PARTS = null;"));
  } finally {
    await app.stop();
  }
});

test("PDF: the command line, the job page, the names, the 500-byte test, the time limit", async () => {
  const app = await new App({ browserScript: PRINTER, env: { PRAVIK_PDF_TIMEOUT_MS: "1500" } }).start();
  try {
    const data = plan("full");
    const first = await app.api("/api/pdf", { name: "נועה לוי", data, parts: [] });
    assert.equal(first.status, 200, first.body);
    const file = path.join(app.docs, "נועה לוי.pdf");
    assert.deepEqual(first.json, { path: file });
    assert.equal(fs.statSync(file).size, 600);

    // The command line, in order; the sandbox is dropped only for root.
    const args = lastRecord(app);
    const url = args.at(-1);
    assert.match(url, new RegExp(`^http://${app.address.replace(/\./g, "\\.")}/kit\\?job=[0-9a-f]{20}$`));
    const expected = [
      "--headless=new", "--disable-gpu", "--no-first-run", "--no-pdf-header-footer",
      "--user-data-dir=" + app.native(path.join(app.home, ".cache", "TorvanePravik", "print")),
      "--run-all-compositor-stages-before-draw", "--virtual-time-budget=8000",
      "--print-to-pdf=" + app.native(file + ".part.pdf"),
      ...(process.getuid() === 0 && !WINE ? ["--no-sandbox"] : []), url];
    assert.deepEqual(args, expected);
    // The job behind the address holds the data as sent.
    const u = new URL(url);
    const page = await app.req({ path: u.pathname + u.search });
    assert.equal(page.status, 200);
    assert.ok(page.body.includes(JSON.stringify(data.student.name)));
    assert.deepEqual(await opened(app), [file]);

    // Names: the counter, and the product title for a name that cleans down to nothing.
    const second = await app.api("/api/pdf", { name: "נועה לוי", data });
    assert.equal(second.json.path, path.join(app.docs, "נועה לוי (2).pdf"));
    const empty = await app.api("/api/pdf", { name: " /:*?  ", data });
    assert.equal(empty.json.path, path.join(app.docs, "Pravik.pdf"));
    const absent = await app.api("/api/pdf", { data });
    assert.equal(absent.json.path, path.join(app.docs, "Pravik (2).pdf"));

    // What the browser leaves decides; a hang is cut off at the limit.
    const rows = [
      { name: "small", error: PDF_FAILED },
      { name: "exact", size: 500 },
      { name: "none", error: PDF_FAILED },
      { name: "hang", error: PDF_FAILED, atLeastMs: 1400 },
      { name: "hangfile", size: 600, atLeastMs: 1400 }, // a whole file before the kill still counts
    ];
    for (const row of rows) {
      const t0 = Date.now();
      const r = await app.api("/api/pdf", { name: row.name, data });
      const ms = Date.now() - t0;
      const final = path.join(app.docs, row.name + ".pdf");
      if (row.error) {
        assert.equal(r.status, 400, row.name);
        assert.deepEqual(r.json, { error: row.error }, row.name);
        assert.ok(!fs.existsSync(final), row.name);
      } else {
        assert.deepEqual(r.json, { path: final }, row.name);
        assert.equal(fs.statSync(final).size, row.size, row.name);
      }
      assert.ok(!fs.existsSync(final + ".part.pdf"), row.name + ": the temporary file is gone");
      if (row.atLeastMs) assert.ok(ms >= row.atLeastMs && ms < 10000, `${row.name} took ${ms} ms`);
    }
    // The hung browser and its children are gone.
    const out = execFileSync("ps", ["-eo", "args"], { encoding: "utf8" });
    assert.ok(!out.split("\n").some((l) => l.includes(app.browser.file) && l.includes("hang")), "no hung browser is left");
  } finally {
    await app.stop();
  }
});

test("the busy count: the program outlives a slow export and then ends by itself", async () => {
  // A count left raised would keep the program alive forever; one lowered
  // too often would let the watchdog end it during the slow export.
  const app = await new App({ browserScript: PRINTER, env: { PRAVIK_IDLE_MS: "1500", PRAVIK_PDF_TIMEOUT_MS: "4000" } }).start();
  try {
    const data = plan("nostaff");
    const steps = [
      ["not json", 400],
      [{ name: 5 }, 400],
      [{ name: "small", data }, 400],
      [{ name: "hang", data }, 400], // 4 s, cut off
      [{ name: "ok", data }, 200],
      [{ name: "slow", data }, 200], // 3 s, two idle limits
    ];
    for (const [body, status] of steps) {
      const r = await app.api("/api/pdf", body);
      assert.equal(r.status, status, JSON.stringify(body) + " " + r.body);
    }
    assert.ok(fs.existsSync(path.join(app.docs, "slow.pdf")));
    const t0 = Date.now();
    const exit = await Promise.race([app.exited, sleep(8000).then(() => null)]);
    assert.ok(exit, "the program did not end after the exports");
    assert.equal(exit.code, 0);
    assert.ok(Date.now() - t0 >= 1000, "it waited for the idle limit after the last export");
  } finally {
    await app.stop();
  }
});

test("PDF without any browser: the first message, no file; print falls back to the default browser", async () => {
  // A PATH with only a stand-in xdg-open, and no browser setting that exists.
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-nobrowser-"));
  const bin = path.join(home, "onlyxdg");
  fs.mkdirSync(bin);
  const xdg = recorder(bin, "xdg-open");
  const app = new App({ home, wait: false, env: { PATH: bin, PRAVIK_BROWSER: path.join(home, "missing") } });
  try {
    await app.start();
    // Ready once the page answers; the fallback window went to xdg-open.
    await waitFor(async () => {
      try {
        const r = await request(app.port, { host: app.address });
        const m = /var TOKEN = "([0-9a-f]+)"/.exec(r.body);
        if (m) app.token = m[1];
        return !!m;
      } catch (e) { return false; }
    }, 10000);
    const r = await app.api("/api/pdf", { name: "x", data: plan("full") });
    assert.equal(r.status, 400);
    assert.deepEqual(r.json, { error: NO_BROWSER });
    assert.deepEqual(fs.existsSync(app.docs) ? fs.readdirSync(app.docs) : [], []);
    const p = await app.api("/api/print", { data: plan("full"), parts: [] });
    assert.deepEqual(p.json, { ok: true });
    await waitFor(() => readRecord(xdg.log).some((a) => /\/kit\?auto=1&job=[0-9a-f]{20}$/.test(a[0])));
  } finally {
    await app.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test("Word: the file from the page's model, its names, an empty model, two at once", async () => {
  const app = await new App({ browserScript: PRINTER }).start();
  try {
    const p = plan("full");
    const doc = JSON.parse(JSON.stringify(Core.docx(p.student, p.wide, p.set)));
    const unzipList = (f) => execFileSync("unzip", ["-Z1", f], { encoding: "utf8" }).split("\n").filter(Boolean);

    const a = await app.api("/api/docx", { name: p.student.name, doc });
    const file = path.join(app.docs, p.student.name + ".docx");
    assert.deepEqual(a.json, { path: file });
    assert.equal(fs.statSync(file).mode & 0o777, 0o644);
    assert.ok(unzipList(file).includes("word/document.xml"));
    const xml = execFileSync("unzip", ["-p", file, "word/document.xml"], { encoding: "utf8" });
    assert.ok(xml.includes(p.student.name));
    assert.deepEqual(await opened(app), [file]);

    const b = await app.api("/api/docx", { name: p.student.name, doc });
    assert.equal(b.json.path, path.join(app.docs, p.student.name + " (2).docx"));
    const c = await app.api("/api/docx", { name: "...", doc: { blocks: [] } });
    assert.equal(c.json.path, path.join(app.docs, "Pravik.docx"));
    assert.ok(unzipList(c.json.path).includes("word/footer1.xml") || unzipList(c.json.path).some((n) => /footer/.test(n)));

    // Two requests of one name at the same moment get two names.
    const both = await Promise.all([1, 2].map(() => app.api("/api/docx", { name: "יחד", doc })));
    const paths = both.map((r) => r.json.path).sort();
    assert.deepEqual(paths, [path.join(app.docs, "יחד (2).docx"), path.join(app.docs, "יחד.docx")]);
    for (const f of paths) assert.ok(unzipList(f).includes("word/document.xml"));
  } finally {
    await app.stop();
  }
});

test("PDF: two exports of one name at the same moment get two files", async () => {
  const app = await new App({ browserScript: PRINTER }).start();
  try {
    const both = await Promise.all([1, 2].map(() => app.api("/api/pdf", { name: "slow twin", data: plan("full") })));
    const paths = both.map((r) => r.json && r.json.path).sort();
    assert.deepEqual(paths, [path.join(app.docs, "slow twin (2).pdf"), path.join(app.docs, "slow twin.pdf")]);
    // Each ran on a profile of its own.
    const dirs = readRecord(app.browser.log).map((a) => a.find((x) => x.startsWith("--user-data-dir="))).filter((x) => x && x.includes("print"));
    assert.equal(new Set(dirs).size, 2);
  } finally {
    await app.stop();
  }
});
