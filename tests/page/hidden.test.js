// The battle's clock in a hidden tab: a browser player fights sanguo-bot with
// his game page behind another tab, and the clock the game runs at 80 ms while
// a round plays keeps its pace, in the Worker, while the page's own timers
// slow to one a second (Chromium's throttling of hidden pages is on here).
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { startBattlefield, startBrowser, newPlayer, startBot, challengeBot } = require("./harness");

const PERIOD = 80;   // the battle's clock while a round plays
const MEASURE = 4000;  // ms of that clock to count, hidden

// Before the page: the clock's Worker watched (the periods the game asks, the
// ticks it gets), a page timer of the same period beside it, and every text
// the live region is given.
function watch() {
  const watched = window.sanguoWatch = { periods: [], ticks: [], pageTicks: [], heard: [] };
  const Native = window.Worker;
  window.Worker = class extends Native {
    constructor(url, options) {
      super(url, options);
      if (!String(url).endsWith("clock-worker.js")) return;
      this.addEventListener("message", () => watched.ticks.push([performance.now(), document.visibilityState]));
      const post = this.postMessage.bind(this);
      this.postMessage = (m) => { watched.periods.push([performance.now(), Number(m)]); post(m); };
    }
  };
  setInterval(() => watched.pageTicks.push([performance.now(), document.visibilityState]), 80);
  new MutationObserver((changes) => {
    for (const c of changes) if (c.target.id === "log") for (const n of c.addedNodes) watched.heard.push(n.textContent);
  }).observe(document, { childList: true, subtree: true });
}

// From `since` on: how long the game's clock ran at PERIOD, the Worker's ticks
// and the page timer's ticks in that time, and whether any came while visible.
function measured(since, period) {
  const w = window.sanguoWatch, now = performance.now();
  let ms = 0, ticks = 0, pageTicks = 0, visible = 0;
  w.periods.forEach(([at, p], i) => {
    if (p !== period) return;
    const from = Math.max(at, since), to = i + 1 < w.periods.length ? w.periods[i + 1][0] : now;
    if (to <= from) return;
    ms += to - from;
    const inside = (list) => list.filter(([t]) => t > from && t <= to);
    ticks += inside(w.ticks).length;
    pageTicks += inside(w.pageTicks).length;
    visible += inside(w.ticks).filter(([, v]) => v !== "hidden").length;
  });
  return { ms, ticks, pageTicks, visible };
}

test("the battle's clock keeps its pace in a hidden tab", { timeout: 240000 }, async (t) => {
  const battlefield = await startBattlefield(process.env.SANGUO_SERVER, process.env.SANGUO_WEB_ROOT);
  const bot = startBot(battlefield, 5);
  const browser = await startBrowser({ throttleHidden: true });
  t.after(async () => {
    bot.stop();
    await browser.close();
    await battlefield.stop();
  });
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watch);
  await page.goto(battlefield.pageUrl);
  const heardSince = (from, texts, ms = 30000) => page.waitForFunction((from, texts) => {
    const said = window.sanguoWatch.heard.slice(from).join("\n");
    return texts.find((s) => said.includes(s)) || false;
  }, { timeout: ms, polling: 100 }, from, texts).then((h) => h.jsonValue());
  const heardCount = () => page.evaluate(() => window.sanguoWatch.heard.length);

  // A new player challenges the bot from the player list.
  await newPlayer(page, "黄忠汉升");
  let from = await heardCount();
  await challengeBot(page);
  await heardSince(from, ["开始战斗！"]);

  // The game page goes behind another tab, and stays there.
  const front = await browser.newPage();
  await front.bringToFront();
  assert.strictEqual(await page.evaluate(() => document.visibilityState), "hidden");
  const hiddenSince = await page.evaluate(() => performance.now());

  // His general out, then a skill each round (the last one he may use) until
  // the clock has run MEASURE ms at its round's pace, or the battle is over.
  await page.waitForFunction(() => document.activeElement.id === "list", { polling: 100 });
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  const ENDS = ["战斗失败！", "敌军大败！", "战斗胜利！"];
  const turnSounds = () => page.evaluate(() =>
    window.sanguoPlayed.filter((n) => n === "arrangeskills" || n === "turnbegin").length);
  let turns = 0;
  from = await heardCount();
  for (let round = 0; round < 30; ++round) {
    const what = await page.waitForFunction((from, ends, turns) => {
      if (ends.some((e) => window.sanguoWatch.heard.slice(from).join("\n").includes(e))) return "end";
      const heard = window.sanguoPlayed.filter((n) => n === "arrangeskills" || n === "turnbegin").length;
      return heard > turns && document.activeElement.id === "list" && "turn";
    }, { timeout: 60000, polling: 100 }, from, ENDS, turns).then((h) => h.jsonValue());
    if (what === "end") break;
    turns = await turnSounds();
    from = await heardCount();
    await page.keyboard.press("End");
    for (let tries = 0; ; ++tries) {
      assert.ok(tries < 12, "no skill taken");
      const refused = await page.evaluate(() => window.sanguoPlayed.filter((n) => n.endsWith("_impatient")).length);
      await page.keyboard.press("Enter");
      const answer = await page.waitForFunction((from, refused) => {
        if (window.sanguoWatch.heard.slice(from).join("\n").includes("使出了一招")) return "taken";
        return window.sanguoPlayed.filter((n) => n.endsWith("_impatient")).length > refused && "refused";
      }, { timeout: 20000, polling: 100 }, from, refused).then((h) => h.jsonValue());
      if (answer === "taken") break;
      await page.keyboard.press("ArrowUp");
    }
    await heardSince(from, ["回合结束，", ...ENDS], 60000);
    if ((await page.evaluate(measured, hiddenSince, PERIOD)).ms >= MEASURE) break;
  }

  const m = await page.evaluate(measured, hiddenSince, PERIOD);
  assert.strictEqual(await page.evaluate(() => document.visibilityState), "hidden");
  assert.ok(m.ms >= MEASURE / 2, `the clock ran at ${PERIOD} ms for only ${Math.round(m.ms)} ms`);
  assert.strictEqual(m.visible, 0, "every tick counted came while hidden");
  const pace = (m.ticks * 1000) / m.ms, pagePace = (m.pageTicks * 1000) / m.ms;
  const report = `${m.ticks} ticks in ${Math.round(m.ms)} ms (${pace.toFixed(2)}/s); the page's own timer ${pagePace.toFixed(2)}/s`;
  t.diagnostic(report);
  assert.ok(Math.abs(pace - 1000 / PERIOD) < 1.5, "the Worker's clock: " + report);
  // The tab is really throttled: a page timer of the same period slows down.
  assert.ok(pagePace < 3, "the page's own timer: " + report);
});
