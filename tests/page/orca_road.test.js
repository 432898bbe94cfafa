// What a blind player hears of the game page: the real Orca listening to a
// Chromium on the screen (run under tests/a11y/with-orca), the page opened as a
// player opens a link, every key a real X key from xdotool. Along a new
// player's road against a real sanguo-server: the welcome box read as the page
// opens (the page takes the focus by itself), the nickname box and the address
// box read as they open, the connection, the list, the player list by its
// stand-in key, a challenge to sanguo-bot and a round of the battle; and every
// text the game gave the live region spoken whole.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { startBattlefield, startBot } = require("./harness");

const CHROMIUM = process.env.SANGUO_CHROMIUM || "/usr/bin/chromium";
const ORCA_LOG = process.env.ORCA_DEBUG_LOG;

// Orca's utterances from its debug log; a text with line breaks goes on over
// lines the log indents.
const UTTERANCE = /^\d\d:\d\d:\d\d\.\d+ - SPEECH OUTPUT: '([\s\S]*?)'(?: voice=\w+)?\s*(?:\{[^\n]*\}|\[[^\n]*\])?\s*$(?=\n\d\d:\d\d:\d\d\.\d+ - |\n?(?![\s\S]))/gm;
function said() {
  let log = "";
  try { log = fs.readFileSync(ORCA_LOG, "utf8"); } catch (e) { return []; }
  return [...log.matchAll(UTTERANCE)].map((m) => m[1].replace(/\n {10,}/g, "\n"));
}
const plain = (t) => t.replace(/[\s\u2029]+/g, "");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const key = (...keys) => execFileSync("xdotool", ["key", "--delay", "120", ...keys]);
const type = (text) => execFileSync("xdotool", ["type", "--delay", "120", text]);

async function heard(fragment, from, seconds = 20) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const found = said().slice(from).find((u) => plain(u).includes(plain(fragment)));
    if (found !== undefined || Date.now() > until) return found;
    await sleep(100);
  }
}

test("a new player's road in the page, as Orca speaks it", { timeout: 240000 }, async (t) => {
  assert.ok(ORCA_LOG, "run under tests/a11y/with-orca (ORCA_DEBUG_LOG is not set)");
  const battlefield = await startBattlefield(process.env.SANGUO_SERVER, process.env.SANGUO_WEB_ROOT);
  const bot = startBot(battlefield, 2);
  // A Chinese player's browser: no offer to translate the page.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "sanguo-orca-page-"));
  fs.mkdirSync(path.join(profile, "Default"));
  fs.writeFileSync(path.join(profile, "Default", "Preferences"),
                   JSON.stringify({ translate: { enabled: false }, intl: { accept_languages: "zh-CN,zh" } }));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: false, userDataDir: profile,
    args: ["--no-sandbox", "--force-renderer-accessibility", "--disable-gpu", "--mute-audio", "--no-first-run",
           "--start-maximized", "--lang=zh-CN", battlefield.pageUrl],
  });
  // The window comes to the front, as a desktop brings a new window.
  execFileSync("xdotool", ["search", "--sync", "--onlyvisible", "--class", "chromium", "windowfocus", "--sync"]);
  t.after(async () => {
    bot.stop();
    await browser.close();
    await battlefield.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  });

  const failures = [];
  // One step of the road: the keys, then what Orca must say since they were sent.
  async function step(title, action, ...fragments) {
    const from = said().length;
    if (action) action();
    for (const f of fragments) {
      if ((await heard(f, from)) === undefined) failures.push(`${title}: Orca never said ${JSON.stringify(f)}`);
    }
    await sleep(1000);
    console.log(`# ${title}\n${said().slice(from).map((u) => "#   " + u.replace(/\n/g, " ")).join("\n")}`);
  }

  await step("the page opens: the welcome box takes the focus and is read", null,
             "欢迎进入三国Zorv！回车后加载游戏，等候几秒后进入游戏！");
  await step("Enter passes it: 显示编辑框 has the focus", () => key("Return"), "显示编辑框");
  await step("Alt+Shift+N (Ctrl+N): the nickname box is read as it opens", () => key("alt+shift+n"),
             "请先给自己取一个昵称");
  await step("a nickname and Enter: the address box is read as it opens",
             () => { type("ab12"); key("Return"); }, "请输入服务器IP地址");
  await step("Enter on the filled address: connected, the first general, the list",
             () => key("Return"), "连接服务器成功！", "归入你的帐下听令！", "选择列表框");
  await step("Alt+Shift+1 (F1): the player list", () => key("alt+shift+1"), "当前战场上共有2位玩家");
  await step("Down: the bot", () => key("Down"), "人机");
  await step("Enter: a challenge, accepted", () => key("Return"), "开始战斗！", "按回车键出战");
  await step("Down, Enter: the dispatch, the skill list", () => key("Down", "Return"), "出战！", "请选择本回合使用的技能");
  // The last skill; one the general may not use yet is refused with his
  // voice, and the one above is tried.
  let taken = false;
  const choosing = said().length;
  for (let tries = 0; tries < 8 && !taken; ++tries) {
    const from = said().length;
    key(...(tries ? ["Up", "Return"] : ["End", "Return"]));
    taken = (await heard("使出了一招", from, 4)) !== undefined;
  }
  console.log(`# the skill chosen\n${said().slice(choosing).map((u) => "#   " + u.replace(/\n/g, " ")).join("\n")}`);
  if (!taken) failures.push("no skill was taken");
  if ((await heard("回合结束", choosing)) === undefined) failures.push("the round was never told");
  const roundTold = said().length;
  if ((await heard("请选择本回合使用的技能", roundTold)) === undefined) failures.push("the next round's skill list never came");
  await step("Tab: 显示编辑框 and its text", () => key("Tab"), "显示编辑框");
  await step("Alt+Shift+5 (F5): the last text again", () => key("alt+shift+5"), "第1回合结束");

  // The welcome said once, not once as the box and again as its button.
  const welcome = plain("欢迎进入三国Zorv！回车后加载游戏");
  assert.strictEqual(said().map(plain).join("|").split(welcome).length - 1, 1, "the welcome said once");

  // Each box's prompt said once as it opened.
  for (const prompt of ["请先给自己取一个昵称", "请输入服务器IP地址"]) {
    if (said().filter((u) => u.includes(prompt)).length !== 1) failures.push(`not said exactly once: ${prompt}`);
  }

  // Every text the game gave the live region was spoken whole.
  const page = (await browser.pages()).find((p) => p.url().startsWith(battlefield.pageUrl));
  const texts = await page.$$eval("#log > p", (ps) => ps.map((p) => p.textContent));
  assert.ok(texts.length >= 1, JSON.stringify(texts));
  const spoken = said().map(plain);
  for (const text of texts) {
    if (!spoken.some((u) => u.includes(plain(text)))) failures.push(`never spoken whole: ${JSON.stringify(text)}`);
  }
  assert.deepStrictEqual(failures, []);
});
