// PDF export cost: the time of /api/pdf for the sample plan next to the time
// of the same browser printing the same /kit address directly, with the same
// arguments and profile. Runs alternate; medians are compared.
//   PRAVIK_BIN=build/<dir>/src/pravik node bench/pdf-bench.js [runs]
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawn } = require("child_process");
const { App, ROOT, readRecord } = require(path.join(__dirname, "..", "tests/server/lib/harness"));

const CHROMIUM = process.env.PRAVIK_CHROMIUM || "/usr/bin/chromium";
const RUNS = Number(process.argv[2] || 7);
const plan = JSON.parse(fs.readFileSync(path.join(ROOT, "tests/fixtures/plans/full.json"), "utf8"));

function run(program, args) {
  return new Promise((resolve, reject) => {
    const p = spawn(program, args, { stdio: "ignore" });
    p.on("error", reject);
    p.on("exit", () => resolve());
  });
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

(async () => {
  const app = await new App({ browserScript: `case "$*" in *--print-to-pdf=*) exec '${CHROMIUM}' "$@";; esac\nexit 0` }).start();
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "pravik-pdfbench-"));
  try {
    const api = [];
    const direct = [];
    let args = null; // the export's own command line, taken from the first export
    const exportOnce = async () => {
      const t0 = process.hrtime.bigint();
      const r = await app.api("/api/pdf", { name: "bench", data: plan, parts: [] });
      const ms = Number(process.hrtime.bigint() - t0) / 1e6;
      if (r.status !== 200) throw new Error("export failed: " + r.body);
      fs.rmSync(r.json.path);
      args = readRecord(app.browser.log).filter((a) => a.some((x) => x.startsWith("--print-to-pdf="))).at(-1);
      return ms;
    };
    const directOnce = async () => {
      const out = path.join(scratch, "direct.pdf");
      const directArgs = args.map((a) => (a.startsWith("--print-to-pdf=") ? "--print-to-pdf=" + out : a));
      const t0 = process.hrtime.bigint();
      await run(CHROMIUM, directArgs);
      const ms = Number(process.hrtime.bigint() - t0) / 1e6;
      if (!fs.existsSync(out) || fs.statSync(out).size < 500) throw new Error("the direct print wrote no PDF");
      fs.rmSync(out);
      return ms;
    };
    // One warm-up pair for the profile and the caches, then pairs in
    // alternating order so neither side always runs second.
    await exportOnce();
    await directOnce();
    for (let i = 0; i < RUNS; i++) {
      if (i % 2 === 0) {
        api.push(await exportOnce());
        direct.push(await directOnce());
      } else {
        direct.push(await directOnce());
        api.push(await exportOnce());
      }
    }
    const a = median(api);
    const d = median(direct);
    console.log(`runs: ${RUNS} (after one warm-up pair)`);
    console.log(`/api/pdf        median ${a.toFixed(0)} ms  (min ${Math.min(...api).toFixed(0)}, max ${Math.max(...api).toFixed(0)})`);
    console.log(`chromium direct median ${d.toFixed(0)} ms  (min ${Math.min(...direct).toFixed(0)}, max ${Math.max(...direct).toFixed(0)})`);
    console.log(`ratio /api/pdf : direct = ${(a / d).toFixed(3)} (goal <= 1.1)`);
  } finally {
    await app.stop();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
