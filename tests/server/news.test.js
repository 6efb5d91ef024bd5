// /api/news of the real binary against a local stand-in for the maker's
// site: the version order, the record, the announcement rules, dismissals
// across a restart, the 30-minute cache, the limits of a site file, and the
// refusal of plain http and of unverified certificates.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const https = require("https");
const { execFileSync } = require("child_process");
const { App } = require("./lib/harness");
const { Site, reply, day } = require("./lib/news-site");

const GOOD = { version: "1.1.1", url: "https://dl.example/pravik", notes: "" };

// A site with these files and a program pointed at it; `run` gets both and
// everything is stopped afterwards.
async function withSite(files, run, appOpts = {}) {
  const site = await new Site(files).start();
  const app = new App({ ...appOpts, env: { PRAVIK_SITE: site.url, ...(appOpts.env || {}) } });
  try {
    await app.start();
    return await run(site, app);
  } finally {
    await app.stop();
    await site.stop();
  }
}

async function news(app, method = "GET") {
  const r = await app.req({ method, path: "/api/news", headers: { "X-Token": app.token } });
  assert.equal(r.status, 200, r.body);
  return JSON.parse(r.body);
}

test("the site's version against the program's own 1.1.1", async () => {
  const rows = [
    ["1.1.2", true], ["1.1.1", false], ["1.1.0", false], ["2", true], ["1.1", false],
    ["1.2", true], ["1.10.0", true], ["1.1.1.5", false], ["v9.9.9", false], ["1.1.2-beta", true],
  ];
  await Promise.all(rows.map(([version, newer]) => withSite({ version: { ...GOOD, version } }, async (site, app) => {
    const page = await app.req({ path: "/" });
    assert.match(page.body, /data-version="1\.1\.1"/);
    const n = await news(app);
    assert.equal(n.latest, version);
    assert.equal(n.newer, newer, `${version} newer than 1.1.1`);
    assert.equal(n.url, "https://dl.example/pravik");
    assert.equal("error" in n, false);
  })));
});

test("the record: a plain http download address gives the home address; the requests ask for no cache", async () => {
  await withSite({ version: { version: "1.2.0", url: "http://dl.example/pravik", notes: "תיקוני הדפסה" } }, async (site, app) => {
    const n = await news(app, "POST");
    assert.deepEqual(n, { latest: "1.2.0", url: site.url, notes: "תיקוני הדפסה", newer: true, ads: [] });
    assert.deepEqual(site.requests.map((r) => [r.method, r.url, r.headers["cache-control"]]).sort(), [
      ["GET", "/apps/pravik/ads.json", "no-cache"],
      ["GET", "/apps/pravik/version.json", "no-cache"],
    ]);
  });
  // No notes: the key is left out.
  await withSite({ version: { version: "1.1.1", url: "https://dl.example/x" } }, async (site, app) => {
    assert.deepEqual(await news(app), { latest: "1.1.1", url: "https://dl.example/x", newer: false, ads: [] });
  });
});

test("announcements: one object, the last day, empty ones, links, ids", async () => {
  await withSite({ version: GOOD, ads: { title: "גרסה חדשה", body: "עכשיו עם ייצוא ל-Word" } }, async (site, app) => {
    assert.deepEqual((await news(app)).ads, [{ id: "גרסה חדשה|עכשיו עם ייצוא ל-Word", title: "גרסה חדשה", text: "עכשיו עם ייצוא ל-Word" }]);
  });
  const ads = { ads: [
    { id: 7, title: "היום", body: "אחרון", until: day(0), link: "https://torvane.example/a", linkText: "לקריאה" },
    { id: "old", text: "אתמול", until: day(-1) },
    { id: "empty", title: "", body: "", text: "", link: "https://torvane.example/b", label: "כפתור" },
    { id: "plain", text: "קישור לא מאובטח", link: "http://torvane.example/c", label: "לפרטים" },
    { text: "בלי מזהה", body: "" },
  ] };
  await withSite({ version: GOOD, ads }, async (site, app) => {
    assert.deepEqual((await news(app)).ads, [
      { id: "7", title: "היום", text: "אחרון", link: "https://torvane.example/a", label: "לקריאה", until: day(0) },
      { id: "plain", text: "קישור לא מאובטח", label: "לפרטים" },
      { id: "|בלי מזהה", text: "בלי מזהה" },
    ]);
  });
});

test("dismissals: by id text, kept across a restart; an 80-byte id comes back", async () => {
  const long = "א".repeat(40); // 80 bytes in UTF-8
  const files = { version: GOOD, ads: { ads: [{ id: 7, text: "ראשונה" }, { id: long, text: "ארוכה" }, { id: "c", text: "שלישית" }] } };
  const ids = (n) => n.ads.map((a) => a.id);
  let home;
  await withSite(files, async (site, app) => {
    home = app.home;
    assert.deepEqual(ids(await news(app)), ["7", long, "c"]);
    assert.deepEqual((await app.api("/api/adseen", { id: "7" })).json, { ok: true });
    assert.deepEqual((await app.api("/api/adseen", { id: long })).json, { ok: true });
    assert.deepEqual(ids(await news(app)), [long, "c"]);
    assert.equal(site.versions + site.adsCount, 2, "dismissing asks the site nothing");
    const prefs = JSON.parse(fs.readFileSync(path.join(app.config, "prefs.json"), "utf8"));
    assert.deepEqual(prefs.seen, { 7: true });
  }, { keepHome: true });
  try {
    await withSite(files, async (site, app) => {
      assert.deepEqual(ids(await news(app)), [long, "c"]);
      assert.equal(site.versions, 1);
    }, { home });
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test("the cache: one pair of site requests per 30 minutes, also for a failed check", async () => {
  // Slow answers, so that the checks arriving together wait for the one fetch.
  await withSite({ version: reply({ body: JSON.stringify(GOOD), delay: 300 }), ads: reply({ body: '{"text":"x"}', delay: 300 }) }, async (site, app) => {
    const all = await Promise.all([news(app), news(app, "POST"), news(app)]);
    all.push(await news(app));
    for (const n of all) assert.deepEqual(n, all[0]);
    assert.equal(all[0].ads.length, 1);
    assert.deepEqual([site.versions, site.adsCount], [1, 1]);
  });
  await withSite({ version: reply({ status: 500, body: "oops" }), ads: { text: "x" } }, async (site, app) => {
    const first = await news(app);
    assert.equal(first.error, true);
    site.set({ version: { ...GOOD, version: "9.0.0" } });
    const second = await news(app);
    assert.deepEqual(second, first, "the failure is answered from the cache");
    assert.deepEqual([site.versions, site.adsCount], [1, 1]);
  });
});

test("a version file that cannot be read gives error; a bad announcement file gives no announcements", async () => {
  const big = JSON.stringify({ version: "9.9.9", notes: "x".repeat(1048576) });
  const ads = { id: 1, text: "מודעה" };
  const versionRows = [
    ["over 1 MiB", reply({ body: big })],
    ["malformed", reply({ body: '{"version":"9.9.9"' })],
    ["empty body", reply({ body: "" })],
    ["not an object", reply({ body: '["9.9.9"]' })],
    ["version not a text", reply({ body: '{"version":9}' })],
    ["status 404", reply({ status: 404, body: JSON.stringify(GOOD) })],
    ["status 302", reply({ status: 302, body: JSON.stringify(GOOD) })],
  ];
  await Promise.all(versionRows.map(([name, version]) => withSite({ version, ads }, async (site, app) => {
    assert.deepEqual(await news(app), { latest: "", url: "", newer: false, ads: [{ id: "1", text: "מודעה" }], error: true }, name);
  })));
  const adRows = [
    ["over 1 MiB", reply({ body: JSON.stringify({ ads: [{ id: 1, text: "x".repeat(1048576) }] }) })],
    ["malformed", reply({ body: "{\"ads\":[" })],
    ["status 500", reply({ status: 500, body: JSON.stringify(ads) })],
    ["a list", reply({ body: "[1,2]" })],
  ];
  await Promise.all(adRows.map(([name, a]) => withSite({ version: GOOD, ads: a }, async (site, app) => {
    assert.deepEqual(await news(app), { latest: "1.1.1", url: "https://dl.example/pravik", newer: false, ads: [] }, name);
  })));
  // Within the cap, the first JSON value counts and what follows it is not read.
  await withSite({ version: reply({ body: JSON.stringify(GOOD) + " trailing words" }) }, async (site, app) => {
    assert.equal((await news(app)).latest, "1.1.1");
  });
});

test("a site that never finishes: the whole exchange ends after 8 seconds", async () => {
  await withSite({ version: reply({ drip: 400 }), ads: { id: 1, text: "t" } }, async (site, app) => {
    const t0 = Date.now();
    const n = await news(app);
    const took = Date.now() - t0;
    assert.equal(n.error, true);
    assert.equal(n.ads.length, 1);
    assert.ok(took > 7500 && took < 12000, `took ${took} ms`);
  });
});

test("plain http to another host is never sent", async () => {
  // A proxy that would carry the request is there and hears nothing.
  const proxy = await new Site({}).start();
  try {
    const app = new App({ env: { PRAVIK_SITE: "http://news.example/", http_proxy: proxy.url, HTTP_PROXY: proxy.url } });
    await app.start();
    try {
      const n = await news(app);
      assert.equal(n.error, true);
      assert.equal(proxy.requests.length, 0);
    } finally {
      await app.stop();
    }
  } finally {
    await proxy.stop();
  }
});

test("https: a certificate that does not verify gives error", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-tls-"));
  const key = path.join(dir, "key.pem"), cert = path.join(dir, "cert.pem");
  execFileSync("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"], { stdio: "ignore" });
  let served = 0;
  const server = https.createServer({ key: fs.readFileSync(key), cert: fs.readFileSync(cert) }, (req, res) => {
    served++;
    res.end(JSON.stringify({ ...GOOD, version: "9.9.9" }));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const app = new App({ env: { PRAVIK_SITE: `https://127.0.0.1:${server.address().port}/` } });
  try {
    await app.start();
    const n = await news(app);
    assert.equal(n.error, true);
    assert.equal(served, 0);
  } finally {
    await app.stop();
    server.closeAllConnections();
    await new Promise((r) => server.close(r));
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
