// The page's keys in a real Chromium: the stand-ins of the keys browsers keep,
// each reaching its command and shown in the menu; the window's keys for a
// text missed (F5, F6, F7) with the live region; the game's own voice (F8) in
// the browser's speech, at the core's levels, and its saved switch.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { startBattlefield, startBrowser, enterGame } = require("./harness");

const SERVER = process.env.SANGUO_SERVER;
const WEB_ROOT = process.env.SANGUO_WEB_ROOT;
const wait = (page, f, ...args) => page.waitForFunction(f, { timeout: 10000 }, ...args);

// The browser's speech as the test hears it: the voices the test gives it, and
// every utterance with its voice, volume and rate. Web addresses the game opens
// are kept, not opened.
function listeningBrowser() {
  window.sanguoVoices = [];
  window.sanguoSpoken = [];
  window.sanguoOpened = [];
  class Utterance { constructor(text) { this.text = text; } }
  Object.defineProperty(window, "SpeechSynthesisUtterance", { value: Utterance, configurable: true });
  Object.defineProperty(window, "speechSynthesis", {
    configurable: true,
    value: {
      getVoices: () => window.sanguoVoices,
      cancel() {},
      speak: (u) => window.sanguoSpoken.push({ text: u.text, voice: u.voice.name, volume: u.volume, rate: u.rate }),
    },
  });
  window.open = (address) => { window.sanguoOpened.push(address); return null; };
}

async function openPage(t) {
  const battlefield = await startBattlefield(SERVER, WEB_ROOT);
  const browser = await startBrowser();
  t.after(async () => { await browser.close(); await battlefield.stop(); });
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.evaluateOnNewDocument(listeningBrowser);
  await page.goto(battlefield.pageUrl);
  await enterGame(page);
  return { page, errors, battlefield };
}

// "Alt+Shift+;" pressed: the modifiers held, the key by its place on the keyboard.
const CODES = { "-": "Minus", "=": "Equal", "[": "BracketLeft", "]": "BracketRight", ";": "Semicolon", "'": "Quote",
                ".": "Period", "/": "Slash" };
async function press(page, keys) {
  const parts = keys.split("+");
  const last = parts.pop();
  const code = CODES[last] || (/^[0-9]$/.test(last) ? "Digit" + last : /^[A-Z]$/.test(last) ? "Key" + last : last);
  const held = parts.map((m) => ({ Ctrl: "Control" }[m] || m));
  for (const m of held) await page.keyboard.down(m);
  await page.keyboard.press(code);
  for (const m of held.reverse()) await page.keyboard.up(m);
}

// What the page shows and says: 显示编辑框, the live region, the sounds, the box.
const shown = (page) => page.$eval("#text", (t) => t.value);
const heard = (page) => page.$$eval("#log > p", (ps) => ps.map((p) => p.textContent));
const lastSpoken = (page) => page.evaluate(() => window.sanguoSpoken[window.sanguoSpoken.length - 1]);
async function forget(page) {
  await page.evaluate(() => {
    document.getElementById("text").value = "";
    document.getElementById("log").textContent = "";
    window.sanguoPlayed.splice(0);
    window.sanguoSpoken.splice(0);
  });
}
const bans = (page) => page.evaluate(() => window.sanguoPlayed.filter((s) => s === "ban").length);

test("the window's keys for a text missed, and the game's own voice", async (t) => {
  const { page, errors } = await openPage(t);
  const everything = () => page.evaluate(() => localStorage.getItem("sanguo/player/speech/everything"));

  // Nothing written yet: each key only bans.
  for (const keys of ["Alt+Shift+5", "Alt+Shift+6", "Alt+Shift+7"]) {
    await forget(page);
    await press(page, keys);
    await wait(page, () => window.sanguoPlayed.includes("ban"));
    assert.strictEqual(await shown(page), "", keys);
  }

  // A browser without voices says so; the switch stays off.
  await forget(page);
  await press(page, "Alt+Shift+8");
  await wait(page, () => document.getElementById("text").value !== "");
  assert.strictEqual(await shown(page), "这个浏览器没有可用的语音，游戏不能自己朗读文字。");
  assert.strictEqual(await bans(page), 1);
  assert.strictEqual(await everything(), null);

  // With voices the Chinese ones speak, Mainland China's first; each level
  // the core sets is how the next text is spoken.
  await page.evaluate(() => window.sanguoVoices.push({ name: "en", lang: "en-US" }, { name: "甲", lang: "zh-CN" },
                                                     { name: "乙", lang: "zh-TW" }, { name: "丙", lang: "zh_CN" }));
  const said = [
    // keys, the text, voice, volume, rate
    ["Alt+Shift+8", "游戏自己朗读每段文字：开。", "甲", 1, 1],
    ["Alt+Shift+'", "语音音量：90。", "甲", 0.9, 1],
    ["Alt+Shift+;", "语音音量：100。", "甲", 1, 1],
    ["Alt+Shift+/", "语速：-10。", "甲", 1, 2 ** -0.1],
    ["Alt+Shift+.", "语速：0。", "甲", 1, 1],
    ["Alt+Shift+]", "语音：男声二。", "丙", 1, 1],
  ];
  for (const [keys, text, voice, volume, rate] of said) {
    await forget(page);
    await press(page, keys);
    await wait(page, () => window.sanguoSpoken.length > 0);
    assert.strictEqual(await shown(page), text, keys);
    const s = await lastSpoken(page);
    assert.deepStrictEqual([s.text, s.voice, s.volume], [text, voice, volume], keys);
    assert.ok(Math.abs(s.rate - rate) < 1e-9, keys + ": rate " + s.rate);
  }
  assert.strictEqual(await everything(), "1");
  const history = ["这个浏览器没有可用的语音，游戏不能自己朗读文字。", ...said.map((s) => s[1])];

  // F5: the last text again, in 显示编辑框 and once in the live region, spoken.
  await forget(page);
  await press(page, "Alt+Shift+5");
  await wait(page, () => document.getElementById("text").value !== "");
  assert.strictEqual(await shown(page), history[history.length - 1]);
  assert.deepStrictEqual(await heard(page), [history[history.length - 1]]);
  assert.strictEqual((await lastSpoken(page)).text, history[history.length - 1]);

  // F6 back to the first, a ban beyond it; F7 on to the last, a ban beyond it.
  const n = history.length;
  const walk = [...Array(n - 1).keys()].map((i) => ["Alt+Shift+6", n - 1 - i])
    .concat([["Alt+Shift+6", 0]], [...Array(n - 1).keys()].map((i) => ["Alt+Shift+7", i + 2]), [["Alt+Shift+7", 0]]);
  for (const [keys, at] of walk) {
    await forget(page);
    await press(page, keys);
    if (at === 0) {
      await wait(page, () => window.sanguoPlayed.includes("ban"));
      assert.strictEqual(await shown(page), "", keys + " at the end");
      continue;
    }
    await wait(page, () => document.getElementById("text").value !== "");
    const text = `第${at}条，共${n}条：\n${history[at - 1]}`;
    assert.strictEqual(await shown(page), text, keys);
    assert.deepStrictEqual(await heard(page), [text], keys);
  }

  // Off, said aloud once more; then kept across a visit.
  await forget(page);
  await press(page, "Alt+Shift+8");
  await wait(page, () => window.sanguoSpoken.length > 0);
  assert.deepStrictEqual(await page.evaluate(() => window.sanguoSpoken.map((s) => s.text)), ["游戏自己朗读每段文字：关。"]);
  assert.strictEqual(await everything(), "0");
  await press(page, "Alt+Shift+8");
  await wait(page, () => document.getElementById("text").value === "游戏自己朗读每段文字：开。");
  await page.reload();
  await enterGame(page);
  // On from the last visit: a box is spoken as it opens, its title and its prompt.
  await page.evaluate(() => window.sanguoVoices.push({ name: "甲", lang: "zh-CN" }));
  await press(page, "Alt+Shift+N");
  await wait(page, () => window.sanguoSpoken.length > 0);
  assert.match((await lastSpoken(page)).text, /^输入昵称\n请先给自己取一个昵称/);
  assert.deepStrictEqual(errors, []);
});

test("every stand-in reaches its command, and the menu shows it", async (t) => {
  const { page, errors } = await openPage(t);

  // What each stand-in does, in this order: before the player logs in, then
  // after. The menu item it is the shortcut of, if any.
  // The address box asks again until it has an address: a new visit leaves it.
  const leaveBox = async () => {
    await page.reload();
    await enterGame(page);
  };
  const cases = [
    { keys: "Alt+Shift+S", item: "建立服务器", sound: "ban" },
    { keys: "Alt+Shift+C", item: "继续游戏_重连服务器", box: "输入地址", then: leaveBox },
    { keys: "Alt+Shift+R", item: "从推荐服务器IP进入新游戏或继续游戏", list: /^抱歉，Velmora网目前没有提供服务器IP地址/ },
    { keys: "Alt+Shift+I", list: /^抱歉，Velmora网目前没有提供服务器IP地址/ },  // where the browser lets it through
    { keys: "Alt+Shift+N", item: "新游戏_首次连接服务器", box: "输入昵称", then: async () => {
      await page.keyboard.type("关羽云长");
      await page.keyboard.press("Enter");
      await wait(page, () => document.getElementById("box-prompt").textContent === "请输入服务器IP地址");
      await page.keyboard.press("Enter");
      await wait(page, () => /归入你的帐下听令！/.test(document.getElementById("text").value));
    } },
    { keys: "Alt+Shift+4", item: "查看游戏公告", says: /\S/ },
    { keys: "Alt+Shift+2", item: "查看将士列表", list: /^共有1名将领/ },
    { keys: "Alt+Shift+3", item: "查看本次战绩", sound: "check" },
    { keys: "Alt+Shift+9", item: "停止", ticked: true },
    { keys: "Alt+Shift+9", item: "停止", ticked: false },
    { keys: "Alt+Shift+-", item: "减小音量", says: /^音乐音量：\d+。$/ },
    { keys: "Alt+Shift+0", item: "增加音量", says: /^音乐音量：\d+。$/ },
    { keys: "Alt+Shift+=", item: "Velmora网首页", opened: /^https?:\/\// },
    { keys: "Alt+Shift+O", item: "全部静音", says: "全部静音：开。" },
    { keys: "Alt+Shift+[", item: "减小音效音量", says: "音效音量：90（全部静音中）。" },
    { keys: "Alt+Shift+P", item: "增加音效音量", says: "音效音量：100（全部静音中）。" },
    { keys: "Alt+Shift+]", item: "换一种语音", says: "语音：男声二。" },
    { keys: "Alt+Shift+'", item: "减小语音音量", says: "语音音量：90。" },
    { keys: "Alt+Shift+;", item: "增加语音音量", says: "语音音量：100。" },
    { keys: "Alt+Shift+.", item: "语音加快", says: "语速：+10。" },
    { keys: "Alt+Shift+/", item: "语音减慢", says: "语速：0。" },
    { keys: "Ctrl+Alt+Shift+-", says: "语音音量：90。" },  // the older stand-in of Ctrl+F11
    // The real keys, where the browser passes them.
    { keys: "F2", list: /^共有1名将领/ },
    { keys: "Shift+F9", says: "全部静音：关。" },
    { keys: "Ctrl+F10", says: "语音音量：100。" },
    { keys: "Ctrl+Shift+F11", says: "语速：-10。" },
    { keys: "Alt+Shift+1", item: "查看玩家列表", list: /^当前战场上共有1位玩家/ },
    { keys: "Alt+Shift+Y", item: "上报战绩到Velmora网", says: "你的得分太少了，还是别拿出来显摆了吧～" },
    { keys: "Alt+Shift+5", says: "你的得分太少了，还是别拿出来显摆了吧～" },
    { keys: "Alt+Shift+6", says: /^第(\d+)条，共(\d+)条：\n语速：-10。$/ },
    { keys: "Alt+Shift+7", says: /^第(\d+)条，共\1条：\n你的得分太少了/ },
    { keys: "Alt+Shift+8", says: "这个浏览器没有可用的语音，游戏不能自己朗读文字。" },
  ];
  const ticked = (caption) => page.evaluate((caption) => {
    const p = window.Module._sanguo_menu();
    const rows = window.Module.UTF8ToString(p).split("\n").map((r) => r.split("\t"));
    window.Module._free(p);
    return rows.find((r) => r[5] && r[5].startsWith(caption + "(")) [4] === "1";
  }, caption);
  let before = null;
  for (const c of cases) {
    await forget(page);
    await page.evaluate(() => { document.getElementById("list").textContent = ""; window.sanguoOpened.splice(0); });
    before = c.ticked === undefined ? null : await ticked(c.item);
    await press(page, c.keys);
    // A request refused as busy (the game waits a moment between them) is asked again, as a player would.
    for (let i = 0; i < 20 && await page.evaluate(() => window.sanguoPlayed.includes("busy")); ++i) {
      await new Promise((r) => setTimeout(r, 300));
      await page.evaluate(() => window.sanguoPlayed.splice(0));
      await press(page, c.keys);
    }
    const what = JSON.stringify(c);
    await check(c, what).catch((e) => { e.message = what + ": " + e.message; throw e; });
    if (c.then) await c.then();
  }
  async function check(c, what) {
    if (c.says !== undefined) {
      await wait(page, () => document.getElementById("text").value !== "");
      const text = await shown(page);
      if (typeof c.says === "string") assert.strictEqual(text, c.says, what);
      else assert.match(text, c.says, what);
    }
    if (c.sound) await wait(page, (s) => window.sanguoPlayed.includes(s), c.sound);
    if (c.box) {
      await wait(page, () => document.getElementById("box").open);
      assert.strictEqual(await page.$eval("#box-title", (h) => h.textContent), c.box, what);
    }
    if (c.list) {
      await wait(page, () => document.querySelector("#list > [role=option]"));
      assert.match(await page.$eval("#list > [role=option]", (o) => o.textContent), c.list, what);
    }
    if (c.opened) {
      await wait(page, () => window.sanguoOpened.length > 0);
      assert.match(await page.evaluate(() => window.sanguoOpened[0]), c.opened, what);
    }
    if (c.ticked !== undefined) {
      assert.strictEqual(before, !c.ticked, what);
      assert.strictEqual(await ticked(c.item), c.ticked, what);
    }
  }

  // Each menu item shows the page's key for it: every top menu and submenu opened.
  const shownKeys = await page.evaluate(() => {
    const keys = {};
    for (const top of document.querySelectorAll("#menubar > [role=menuitem]")) {
      top.click();
      for (const sub of top.querySelectorAll("[aria-haspopup=menu]")) sub.click();
      for (const it of top.querySelectorAll("[role^=menuitem]")) {
        const [caption, key] = it.textContent.split("  ");
        keys[caption.replace(/\(.\)$/, "")] = key;
      }
    }
    return keys;
  });
  await page.keyboard.press("Escape");
  for (const c of cases.filter((c) => c.item)) assert.strictEqual(shownKeys[c.item], c.keys, JSON.stringify(c));
  assert.deepStrictEqual(errors, []);
});
