// A new player's road in a real Chromium, as a screen reader meets it: the
// page loads, the address box comes filled, the page connects to a real
// sanguo-server, the nickname box, the first general.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { startBattlefield, startBrowser, altShift } = require("./harness");

const SERVER = process.env.SANGUO_SERVER;
const WEB_ROOT = process.env.SANGUO_WEB_ROOT;

// Every node of the accessibility tree, flattened.
function nodes(tree) {
  const out = [];
  const walk = (n) => { out.push(n); (n.children || []).forEach(walk); };
  walk(tree);
  return out;
}
const wait = (page, f, ...args) => page.waitForFunction(f, { timeout: 10000 }, ...args);
const item = ({ role, name, keyshortcuts }) => ({ role, name, keyshortcuts });


test("a new player's road, as the screen reader meets it", async (t) => {
  const battlefield = await startBattlefield(SERVER, WEB_ROOT);
  const browser = await startBrowser();
  t.after(async () => { await browser.close(); await battlefield.stop(); });
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(battlefield.pageUrl);
  await page.waitForSelector("body[data-ready]", { timeout: 10000 });

  // The welcome box has the focus as the page opens, its text its button's
  // name; Enter passes it and leaves the focus in 显示编辑框.
  await wait(page, () => document.getElementById("box").open);
  let tree = nodes(await page.accessibility.snapshot({ interestingOnly: false }));
  const welcome = tree.find((n) => n.role === "dialog");
  assert.strictEqual(welcome.name, "欢迎");
  assert.deepStrictEqual(item(tree.find((n) => n.focused)),
    { role: "button", name: "欢迎进入三国Zorv！回车后加载游戏，等候几秒后进入游戏！ 确定", keyshortcuts: undefined });
  await page.keyboard.press("Tab");  // the box keeps the focus, as a box does
  assert.ok(await page.evaluate(() => document.getElementById("box").contains(document.activeElement)), "Tab stays in the box");
  await page.keyboard.press("Enter");
  await wait(page, () => !document.getElementById("box").open && document.activeElement.id === "text");

  // The two controls by the window's names, the menu bar with the window's
  // menus, the game area an application (browse mode leaves it its keys).
  tree = nodes(await page.accessibility.snapshot({ interestingOnly: false }));
  const named = (role, name) => tree.find((n) => n.role === role && n.name === name);
  assert.ok(named("textbox", "显示编辑框"), "显示编辑框");
  assert.ok(named("listbox", "选择列表框"), "选择列表框");
  assert.ok(named("application", "三国Zorv"), "the game area as an application");
  const bar = named("menubar", "菜单栏");
  assert.deepStrictEqual(bar.children.map((m) => [m.role, m.name]),
    [["menuitem", "文件(F)"], ["menuitem", "查看(V)"], ["menuitem", "设置(S)"], ["menuitem", "帮助(H)"]]);
  assert.ok(tree.find((n) => n.role === "log"), "one live region");

  // The menus by their access letters, their items with the page's keys.
  await page.keyboard.down("Alt");
  await page.keyboard.press("KeyF");
  await page.keyboard.up("Alt");
  const focusedItem = async () => nodes(await page.accessibility.snapshot({ interestingOnly: false })).find((n) => n.focused);
  assert.deepStrictEqual(item(await focusedItem()),
    { role: "menuitem", name: "从推荐服务器IP进入新游戏或继续游戏(I) Alt+Shift+R", keyshortcuts: "Alt+Shift+R" });
  await page.keyboard.press("ArrowDown");
  assert.deepStrictEqual(item(await focusedItem()),
    { role: "menuitem", name: "新游戏_首次连接服务器(N) Alt+Shift+N", keyshortcuts: "Alt+Shift+N" });
  await page.keyboard.press("Escape");
  assert.strictEqual(await page.$$eval('#menubar [role="menu"]', (m) => m.length), 0, "the menu closed");

  // Ctrl+N is the browser's: Alt+Shift+N opens the nickname box; the focus
  // is in its input, which the prompt names (and only the input: a screen
  // reader would read a prompt that also described the box twice).
  await altShift(page, "KeyN");
  await wait(page, () => document.getElementById("box").open);
  tree = nodes(await page.accessibility.snapshot({ interestingOnly: false }));
  const box = tree.find((n) => n.role === "dialog");
  assert.deepStrictEqual([box.name, box.description], ["输入昵称", undefined]);
  const focused = tree.find((n) => n.focused);
  assert.strictEqual(focused.role, "textbox");
  assert.match(focused.name, /^请先给自己取一个昵称（2-10字节，禁用字符‘_’）/);
  await page.keyboard.type("关羽云长");
  await page.keyboard.press("Enter");

  // The address box comes filled with the battlefield that served the page.
  await wait(page, () => document.getElementById("box-prompt").textContent === "请输入服务器IP地址");
  assert.strictEqual(await page.$eval("#box-input", (i) => i.value), new URL(battlefield.pageUrl).host);
  await page.keyboard.press("Enter");

  // Connected and registered under the Chinese nickname: the first general
  // is in 显示编辑框, which has the focus, and in 选择列表框; the live region
  // has the text whole, once.
  await wait(page, () => /归入你的帐下听令！/.test(document.getElementById("text").value));
  tree = nodes(await page.accessibility.snapshot({ interestingOnly: false }));
  const text = named("textbox", "显示编辑框");
  assert.ok(text.focused, "the focus on 显示编辑框");
  assert.match(text.value, /^连接服务器成功！\n现在开始招揽你的三国Zorv人物吧！\n.+归入你的帐下听令！/);
  const options = tree.filter((n) => n.role === "option").map((n) => n.name);
  assert.strictEqual(options.length, 2);
  assert.match(options[0], /^共有1名将领，黄金\d+两/);
  assert.match(options[1], /^1、.+，HP\d+\/\d+/);
  const spoken = await page.$$eval("#log > p", (ps) => ps.map((p) => p.textContent));
  const whole = text.value;
  assert.strictEqual(spoken.filter((s) => s === whole).length, 1, "the text given whole, once: " + JSON.stringify(spoken));
  assert.deepStrictEqual(errors, []);
});
