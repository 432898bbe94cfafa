// A new player's road in Firefox (Debian's firefox-esr, driven over WebDriver
// BiDi), with the stand-ins for the keys Firefox keeps: Alt+Shift+N for the
// nickname box, the address box filled with the battlefield that served the
// page, Alt+Shift+1 for F1's player list, and the menu bar by Alt+its letter.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const puppeteer = require("puppeteer-core");
const { startBattlefield, altShift, enterGame } = require("./harness");

const wait = (page, f, ...args) => page.waitForFunction(f, { timeout: 10000 }, ...args);

test("a new player's road in Firefox", async (t) => {
  const battlefield = await startBattlefield(process.env.SANGUO_SERVER, process.env.SANGUO_WEB_ROOT);
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: process.env.SANGUO_FIREFOX || "/usr/bin/firefox-esr",
    headless: true,
    extraPrefsFirefox: { "media.autoplay.default": 0, "media.volume_scale": "0.0" },
  });
  t.after(async () => { await browser.close(); await battlefield.stop(); });
  assert.match(await browser.version(), /^firefox\//);
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(battlefield.pageUrl);
  await enterGame(page);

  // Alt+Shift+N: the nickname box, the focus in its input.
  await altShift(page, "KeyN");
  await wait(page, () => document.getElementById("box").open);
  assert.strictEqual(await page.$eval("#box-title", (e) => e.textContent), "输入昵称");
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), "box-input");
  await page.keyboard.type("孙权仲谋");
  await page.keyboard.press("Enter");

  // The address box, filled; Enter connects.
  await wait(page, () => document.getElementById("box-prompt").textContent === "请输入服务器IP地址");
  assert.strictEqual(await page.$eval("#box-input", (i) => i.value), new URL(battlefield.pageUrl).host);
  await page.keyboard.press("Enter");
  await wait(page, () => /^连接服务器成功！\n/.test(document.getElementById("text").value));
  await wait(page, () => /归入你的帐下听令！/.test(document.getElementById("text").value));

  // Alt+Shift+1 (F1): the player list in 选择列表框, with the focus, our player in it.
  await altShift(page, "Digit1");
  await wait(page, () => document.activeElement.id === "list" &&
    /^当前战场上共有1位玩家/.test(document.querySelector("#list [role=option]").textContent));
  assert.ok(await page.$$eval("#list [role=option]", (os) => os.some((o) => o.textContent.includes("孙权仲谋"))));

  // The stand-ins of the keys with Shift and Ctrl on F9…F12, and of F6 (the text before).
  for (const [code, says] of [["KeyO", "全部静音：开。"], ["KeyO", "全部静音：关。"], ["Semicolon", "语音音量："],
                              ["Period", "语速："], ["Digit6", "第"]]) {
    await altShift(page, code);
    await wait(page, (says) => document.getElementById("text").value.startsWith(says), says);
  }

  // Alt+its letter opens each menu of the bar, the focus on its first item.
  for (const [letter, menu] of [["KeyF", "文件(F)"], ["KeyV", "查看(V)"], ["KeyS", "设置(S)"], ["KeyH", "帮助(H)"]]) {
    await page.keyboard.down("Alt");
    await page.keyboard.press(letter);
    await page.keyboard.up("Alt");
    const opened = await page.evaluate(() => {
      const item = document.activeElement;
      const top = item.closest("#menubar > [role=menuitem]");
      return top && { menu: top.firstChild.textContent, expanded: top.getAttribute("aria-expanded"),
                      first: item === top.querySelector('[role="menu"]').firstElementChild };
    });
    assert.deepStrictEqual(opened, { menu, expanded: "true", first: true }, menu);
    await page.keyboard.press("Escape");
    assert.strictEqual(await page.$$eval('#menubar [role="menu"]', (m) => m.length), 0, "the menu closed");
  }
  assert.deepStrictEqual(errors, []);
});
