// The two routes without a token, which any web page can reach: /gosite opens
// the maker's site at most once in 5 s, and a request that the browser marks
// as sent by another site neither opens it nor keeps the program running.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { App, WINE, raw, readRecord, sleep } = require("./lib/harness");

// How long a call of the default handler takes to arrive: under Wine it goes
// through rundll32, the shell and winebrowser.
const SETTLE = WINE ? 4000 : 300;

const SITE = "https://torvane.example/";

// The whole answer, bytes and all, on a connection of its own.
const ask = (app, route, mark) =>
  raw(app.port, `GET ${route} HTTP/1.1\r\nHost: ${app.address}\r\n${mark ? `Sec-Fetch-Site: ${mark}\r\n` : ""}Connection: close\r\n\r\n`);

test("/gosite opens the site at most once in 5 s, never for another site, and answers alike every time", async () => {
  const app = await new App().start();
  try {
    const opened = () => readRecord(app.xdg.log).length;
    const answers = [];
    const t0 = Date.now();
    for (let i = 0; i < 20; i++) answers.push(await ask(app, "/gosite", i % 2 ? "same-origin" : undefined));
    await sleep(SETTLE);
    assert.equal(opened(), 1, "twenty calls open one tab");
    assert.deepEqual(readRecord(app.xdg.log)[0], [SITE]);

    await sleep(5200 - (Date.now() - t0));
    for (const mark of ["cross-site", "same-site", "CROSS-SITE"]) answers.push(await ask(app, "/gosite", mark));
    await sleep(SETTLE);
    assert.equal(opened(), 1, "a page of another site opens nothing, even when the site could be opened");

    answers.push(await ask(app, "/gosite", "none"));
    answers.push(await ask(app, "/gosite"));
    await sleep(SETTLE);
    assert.equal(opened(), 2, "after 5 s the site opens again, once");
    assert.deepEqual(new Set(answers), new Set(["HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"]));
  } finally {
    await app.stop();
  }
});

test("the watchdog counts only what a window of the program could send", async (t) => {
  const rows = [
    ["no mark (not a browser)", undefined, true],
    ["same-origin (the program's own pages)", "same-origin", true],
    ["none (an address opened by the user)", "none", true],
    ["cross-site", "cross-site", false],
    ["same-site (another port of 127.0.0.1)", "same-site", false],
  ];
  for (const [name, mark, keeps] of rows) {
    await t.test(name, async () => {
      const app = await new App({ env: { PRAVIK_IDLE_MS: "1500" } }).start();
      try {
        // Calls every 300 ms for well past the limit; a refused token counts as any request.
        const until = Date.now() + 3500;
        while (Date.now() < until && !app.exitInfo) {
          const headers = mark ? { "Sec-Fetch-Site": mark } : {};
          await app.req({ path: "/alive", headers }).catch(() => {});
          await app.req({ method: "POST", path: "/api/ping", headers: { ...headers, "X-Token": "x" } }).catch(() => {});
          await sleep(300);
        }
        if (keeps) assert.equal(app.exitInfo, null, "still running");
        else assert.deepEqual(app.exitInfo, { code: 0, sig: null }, "ended for idleness");
      } finally {
        await app.stop();
      }
    });
  }
});
