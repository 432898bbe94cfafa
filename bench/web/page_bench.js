// bench_web [RUNS]: the game page on loopback, served beside a real
// sanguo-server: the time from navigation to the page and its module ready
// (the first run with an empty cache, then the median of RUNS fresh pages,
// default 5), the module's size gzipped, and the first sound's delay after
// the key that plays it (the welcome box's Enter and its "ok": fetched, decoded, started).
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { startBattlefield, startBrowser } = require(path.join(process.env.SANGUO_SOURCE, "tests/page/harness"));

(async () => {
  const runs = Math.max(1, Number(process.argv[2]) || 5);
  const root = process.env.SANGUO_WEB_ROOT;
  const battlefield = await startBattlefield(process.env.SANGUO_SERVER, root);
  const browser = await startBrowser();
  try {
    const ready = [];
    for (let run = 0; run <= runs; ++run) {
      const context = await browser.createBrowserContext();  // an empty cache each time
      const page = await context.newPage();
      await page.goto(battlefield.pageUrl);
      await page.waitForSelector("body[data-ready]", { timeout: 20000 });
      ready.push(Number(await page.$eval("body", (b) => b.dataset.ready)));
      if (run === runs) {
        await page.waitForFunction(() => document.getElementById("box").open, { timeout: 10000 });
        await page.keyboard.press("Enter");  // the welcome box's Enter: its "ok"
        await page.waitForFunction(() => window.sanguoFirstSoundDelay !== undefined, { timeout: 10000 });
        const delay = await page.evaluate(() => window.sanguoFirstSoundDelay);
        console.log(`first sound after its key: ${delay.toFixed(1)} ms`);
      }
      await context.close();
    }
    const first = ready.shift();
    ready.sort((a, b) => a - b);
    console.log(`page and module ready: first ${first.toFixed(0)} ms, median of ${runs} ${ready[ready.length >> 1].toFixed(0)} ms (target under 2000 ms)`);
    const size = (f) => fs.statSync(path.join(root, f)).size;
    const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(root, f)), { level: 9 }).length;
    const kb = (n) => (n / 1024).toFixed(0) + " KB";
    console.log(`module: sanguo.wasm ${kb(size("sanguo.wasm"))}, gzipped ${kb(gz("sanguo.wasm"))}; ` +
                `sanguo.js + page.js gzipped ${kb(gz("sanguo.js") + gz("page.js"))} (target under 600 KB)`);
  } finally {
    await browser.close();
    await battlefield.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
