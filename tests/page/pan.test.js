// The game's pan law in the page's Web Audio: a panned sound rendered in an
// OfflineAudioContext through the page's own graph and gains, its two sides
// compared. The far side is attenuated by the pan's hundredths of a decibel and
// the centre is at full level on both sides (an equal-power panner would put
// it 3 dB down).
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { startBattlefield, startBrowser } = require("./harness");

test("a panned sound's two sides follow the game's law", async (t) => {
  const battlefield = await startBattlefield(process.env.SANGUO_SERVER, process.env.SANGUO_WEB_ROOT);
  const browser = await startBrowser();
  t.after(async () => { await browser.close(); await battlefield.stop(); });
  const page = await browser.newPage();
  await page.goto(battlefield.pageUrl);
  await page.waitForSelector("body[data-ready]", { timeout: 10000 });

  for (const pan of [-10000, -2000, -600, 0, 600, 2000, 10000]) {
    const [left, right] = await page.evaluate(async (pan) => {
      const rate = 44100, n = 4410;
      const context = new OfflineAudioContext(2, n, rate);
      const mono = context.createBuffer(1, n, rate);
      mono.getChannelData(0).fill(0.5);
      const [l, r] = window.sanguoPanGains(pan);
      window.sanguoPannedVoice(context, mono, l, r, context.destination).source.start();
      const out = await context.startRendering();
      const rms = (c) => Math.sqrt(out.getChannelData(c).reduce((a, v) => a + v * v, 0) / n);
      return [rms(0), rms(1)];
    }, pan);
    const far = Math.round(255 * Math.pow(10, -Math.abs(pan) / 2000)) / 255;
    const [wantLeft, wantRight] = pan < 0 ? [0.5, 0.5 * far] : pan > 0 ? [0.5 * far, 0.5] : [0.5, 0.5];
    assert.ok(Math.abs(left - wantLeft) < 1e-4, `pan ${pan}: left ${left}, want ${wantLeft}`);
    assert.ok(Math.abs(right - wantRight) < 1e-4, `pan ${pan}: right ${right}, want ${wantRight}`);
  }
});
