// A whole battle of a browser player against sanguo-bot on a real
// sanguo-server: the page's player challenges the bot from the player list,
// sends his general out and picks a skill every round (the Worker's clock
// paces the rounds), until one side's general is lost.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { startBattlefield, startBrowser, newPlayer, startBot, challengeBot } = require("./harness");

// The live region keeps only its last texts, so every text it is given is
// kept here too, in order; a wait counts texts from a place in this list.
function keepEveryText() {
  const heard = window.sanguoHeard = [];
  new MutationObserver((changes) => {
    for (const c of changes)
      if (c.target.id === "log") for (const n of c.addedNodes) heard.push(n.textContent);
  }).observe(document, { childList: true, subtree: true });
}
const spokenCount = (page) => page.evaluate(() => window.sanguoHeard.length);
const spoken = (page) => page.evaluate(() => window.sanguoHeard.join("\n"));
// Waits until one of the texts is spoken after the first `from` texts; its index.
async function firstOf(page, from, texts, ms = 15000) {
  const handle = await page.waitForFunction((from, texts) => {
    const all = window.sanguoHeard.slice(from).join("\n");
    const at = texts.map((t) => all.indexOf(t)).map((i, k) => [i, k]).filter(([i]) => i >= 0).sort((a, b) => a[0] - b[0]);
    return at.length ? at[0][1] + 1 : 0;
  }, { timeout: ms, polling: 50 }, from, texts);
  return (await handle.jsonValue()) - 1;
}
// What the page shows, for a failure's message.
const state = (page) => page.evaluate(() => ({
  focus: document.activeElement.id,
  box: document.getElementById("box").open ? document.getElementById("box-prompt").textContent : null,
  list: [...document.querySelectorAll("#list [role=option]")].map((o) => o.textContent).slice(0, 3),
  said: [...document.querySelectorAll("#log > p")].slice(-4).map((p) => p.textContent),
}));

test("a whole battle of a browser player against sanguo-bot", { timeout: 240000 }, async (t) => {
  const battlefield = await startBattlefield(process.env.SANGUO_SERVER, process.env.SANGUO_WEB_ROOT);
  const bot = startBot(battlefield, 3);
  const browser = await startBrowser();
  t.after(async () => {
    bot.stop();
    await browser.close();
    await battlefield.stop();
  });
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(keepEveryText);
  await page.goto(battlefield.pageUrl);
  await newPlayer(page, "赵云子龙");

  // The bot challenged from the player list.
  let from = await spokenCount(page);
  await challengeBot(page);
  await firstOf(page, from, ["开始战斗！"], 30000);

  // Send the first general out; then a skill each round (the last one the
  // general may use) until one side is beaten. The Worker's clock paces it.
  await page.waitForFunction(() => document.activeElement.id === "list");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  const ENDS = ["战斗失败！", "敌军大败！", "战斗胜利！"];  // his general lost; the foe's taken or slain; the foe fled
  let rounds = 0, end = -1;
  // A turn begins with its sound ("arrangeskills" the first, "turnbegin" the next).
  const turnsHeard = () => page.evaluate(() => window.sanguoPlayed.filter((n) => n === "arrangeskills" || n === "turnbegin").length);
  let turns = 0;
  from = 0;
  while (rounds < 60) {
    const turn = await page.waitForFunction((from, ends, turns) => {
      const said = window.sanguoHeard.slice(from).join("\n");
      const ended = ends.findIndex((e) => said.includes(e));
      if (ended >= 0) return "end " + ended;
      const heard = window.sanguoPlayed.filter((n) => n === "arrangeskills" || n === "turnbegin").length;
      return heard > turns && document.activeElement.id === "list" && "turn";
    }, { timeout: 60000, polling: 50 }, from, ENDS, turns).catch(async (e) => {
      throw new Error(e.message + " in round " + (rounds + 1) + ": " + JSON.stringify(await state(page)));
    });
    const what = await turn.jsonValue();
    if (what.startsWith("end")) { end = Number(what.slice(4)); break; }
    turns = await turnsHeard();
    from = await spokenCount(page);
    // The last skill; one the general may not use is refused with his
    // impatient voice, and the one above is tried.
    const impatience = () => page.evaluate(() => window.sanguoPlayed.filter((n) => n.endsWith("_impatient")).length);
    await page.keyboard.press("End");
    for (let tries = 0; ; ++tries) {
      assert.ok(tries < 12, "no skill taken: " + JSON.stringify(await state(page)));
      const refused = await impatience();
      await page.keyboard.press("Enter");
      const answer = await page.waitForFunction((from, refused) => {
        const said = window.sanguoHeard.slice(from).join("\n");
        if (said.includes("使出了一招")) return "taken";
        return window.sanguoPlayed.filter((n) => n.endsWith("_impatient")).length > refused && "refused";
      }, { timeout: 20000, polling: 50 }, from, refused);
      if ((await answer.jsonValue()) === "taken") break;
      await page.keyboard.press("ArrowUp");
    }
    const next = await firstOf(page, from, ["回合结束，", ...ENDS], 60000);
    if (next > 0) { end = next - 1; break; }
    ++rounds;
  }
  assert.ok(end >= 0, "the battle ended, after " + rounds + " rounds");
  assert.ok(rounds >= 1, "at least one round fought");
  const last = await spoken(page);
  assert.ok(last.includes("第" + rounds + "回合结束"), "the rounds told in order");
});
