// The game's music in the page, in a Chromium that keeps its own rule on
// sound (a page sounds only after the player acts): silent until the first
// key, then really playing (its element's time goes on); the music command
// (F9, Alt+Shift+9) stops it where it is and plays it on from there; the
// volume (F10 up, F11 down: Alt+Shift+0 and Alt+Shift+-) is the gain on both
// sides.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { startBattlefield, startBrowser, altShift } = require("./harness");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test("the music plays after the first key, stops and resumes, and follows its volume", async (t) => {
  const battlefield = await startBattlefield(process.env.SANGUO_SERVER, process.env.SANGUO_WEB_ROOT);
  const browser = await startBrowser({ soundAfterKey: true });
  t.after(async () => { await browser.close(); await battlefield.stop(); });
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  // Puppeteer's every evaluation in the page counts as the player acting, so
  // nothing is evaluated there until the game has started (and asked for its
  // title's music): the page says so on its console.
  await page.evaluateOnNewDocument(() => {
    new MutationObserver((_, watcher) => {
      if (!document.body || !document.body.dataset.ready) return;
      watcher.disconnect();
      console.log("started, acted " + navigator.userActivation.hasBeenActive);
    }).observe(document, { attributes: true, subtree: true, attributeFilter: ["data-ready"] });
  });
  const started = new Promise((resolve) => page.on("console", (m) => {
    if (m.text().startsWith("started")) resolve(m.text());
  }));
  await page.goto(battlefield.pageUrl);
  assert.strictEqual(await started, "started, acted false");
  const music = () => page.evaluate(() => {
    const m = window.sanguoMusic, e = m.element;
    return { piece: decodeURIComponent(e.src.replace(/^.*\/music\//, "")), paused: e.paused, time: e.currentTime,
             gains: m.left ? [m.left.gain.value, m.right.gain.value] : null };
  });
  // Whether the music's time goes on over a while; the music after it.
  const goesOn = async (ms = 700) => {
    const before = await music();
    await sleep(ms);
    const after = await music();
    return [after.time > before.time + ms / 2000, after];
  };

  // The title's music is opened and asked to play, but nothing sounds yet.
  let m = await music();
  assert.strictEqual(m.piece, "title.mp3");
  assert.deepStrictEqual([m.paused, m.time, m.gains], [true, 0, null], "silent before the first key");

  // The first key (the welcome box's Enter) starts it.
  await page.waitForFunction(() => document.getElementById("box").open, { timeout: 10000 });
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => !window.sanguoMusic.element.paused, { timeout: 5000 });
  let [playing] = await goesOn();
  assert.ok(playing, "the title's music plays after the first key");

  // Alt+Shift+N, the nickname box.
  await altShift(page, "KeyN");
  await page.waitForFunction(() => document.getElementById("box").open, { timeout: 5000 });

  // In the camp, the camp's music at the player's level.
  await page.keyboard.type("张辽文远");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("box-prompt").textContent === "请输入服务器IP地址");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => /归入你的帐下听令！/.test(document.getElementById("text").value), { timeout: 10000 });
  await page.waitForFunction(() => /\/sanguo\.mp3$/.test(window.sanguoMusic.element.src) &&
                                   !window.sanguoMusic.element.paused, { timeout: 5000 });
  [playing, m] = await goesOn();
  assert.ok(playing, "the camp's music plays");
  const level = m.gains[0];
  assert.deepStrictEqual(m.gains, [level, level]);

  // F9 stops it where it is; F9 again plays it on from there.
  await altShift(page, "Digit9");
  await page.waitForFunction(() => window.sanguoMusic.element.paused, { timeout: 5000 });
  const stoppedAt = (await music()).time;
  [playing, m] = await goesOn();
  assert.deepStrictEqual([playing, m.paused, m.time], [false, true, stoppedAt], "stopped by F9");
  await altShift(page, "Digit9");
  await page.waitForFunction(() => !window.sanguoMusic.element.paused, { timeout: 5000 });
  [playing, m] = await goesOn();
  assert.ok(playing && m.time > stoppedAt, "played on by F9 again");
  assert.ok(m.time < stoppedAt + 3, `from where it stopped (${stoppedAt} s), not from its start: ${m.time} s`);

  // F10 and F11 move the volume by steps of 5, on both sides, and say it.
  const said = () => page.evaluate(() => document.getElementById("log").lastElementChild.textContent);
  const close = (a, b) => Math.abs(a - b) < 1e-6;
  for (const [key, want] of [["Digit0", level + 0.05], ["Minus", level], ["Minus", level - 0.05]]) {
    await altShift(page, key);
    await page.waitForFunction((want) => Math.abs(window.sanguoMusic.left.gain.value - want) < 1e-6,
                               { timeout: 5000 }, want).catch(() => {});
    m = await music();
    assert.ok(close(m.gains[0], want) && close(m.gains[1], want), `${key}: gains ${m.gains}, want ${want}`);
    assert.strictEqual(await said(), `音乐音量：${Math.round(want * 100)}。`);
  }
  [playing] = await goesOn();
  assert.ok(playing, "still playing");
  assert.deepStrictEqual(errors, []);
});
