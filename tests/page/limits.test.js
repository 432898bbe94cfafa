// The battlefield's guards on a browser's WebSocket, met from a real Chromium:
// a page served by the web port breaks a rule with the browser's own
// WebSocket and is cut by sanguo-server, while a player on the game page in
// another tab keeps his connection and his answers.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const { startBattlefield, startBrowser, altShift, newPlayer } = require("./harness");

// Each offence runs in the offender's page: it opens a WebSocket to the page's
// own battlefield and breaks the rule; the server closes it (the browser sees
// the close code 1009 of Qt's own refusal of a long message, or 1006 when the
// server drops the connection first, which it does at once for a flood).
const OFFENCES = [
  {
    what: "an oversized message",
    logged: / sends a message longer than 65536 bytes$/m,
    offend: (ws) => ws.send(new Uint8Array(65537)),
  },
  {
    what: "a flood",
    logged: / sends more than 256 KiB a second$/m,
    // 4.8 MB of well-formed relays to nobody, at once: over four times the
    // burst a player is allowed on top of the rate.
    offend: (ws) => {
      const relay = new TextEncoder().encode("19     1     2" + "04" + "x".repeat(60000));
      for (let k = 0; k < 80; ++k) ws.send(relay);
    },
  },
];

async function offend(page, offence) {
  return page.evaluate((source) => new Promise((resolve, reject) => {
    const ws = new WebSocket(`ws://${location.host}/ws`);
    ws.binaryType = "arraybuffer";
    let opened = false;
    ws.onopen = () => { opened = true; (0, eval)(source)(ws); };
    ws.onclose = () => resolve({ opened });
    ws.onerror = () => {};
    setTimeout(() => reject(new Error("the offender is still connected after 10 s")), 10000);
  }), offence.offend.toString());
}

test("a browser breaking a rule of its WebSocket is cut, and only he", async (t) => {
  const battlefield = await startBattlefield(process.env.SANGUO_SERVER, process.env.SANGUO_WEB_ROOT);
  const browser = await startBrowser();
  t.after(async () => { await browser.close(); await battlefield.stop(); });

  // The player: a new general on the game page.
  const player = await browser.newPage();
  await player.goto(battlefield.pageUrl);
  await newPlayer(player, "马超孟起");
  // A closed link is heard as the "offline" sound.
  const linkClosed = () => player.evaluate(() => window.sanguoPlayed.includes("offline"));

  for (const offence of OFFENCES) {
    await t.test(offence.what, async () => {
      const cutsBefore = (battlefield.log().match(/connection cut: /g) || []).length;
      const offender = await browser.newPage();
      await offender.goto(battlefield.pageUrl);
      const closed = await offend(offender, offence);
      assert.ok(closed.opened, "the offender's WebSocket opened");
      await offender.close();

      // The server cut one connection, for this offence.
      const until = Date.now() + 5000;
      while (!offence.logged.test(battlefield.log()) && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
      const cuts = battlefield.log().split("\n").filter((l) => l.includes("connection cut: ")).slice(cutsBefore);
      assert.strictEqual(cuts.length, 1, battlefield.log());
      assert.match(cuts[0], offence.logged);

      // The player is still connected and answered: F1's player list, asked
      // now (a request that comes too soon after the last is refused, "busy").
      await player.evaluate(() => { document.getElementById("list").textContent = ""; });
      await player.bringToFront();
      for (let answered = false; !answered;) {
        const busy = await player.evaluate(() => window.sanguoPlayed.filter((n) => n === "busy").length);
        await altShift(player, "Digit1");
        const got = await player.waitForFunction((busy) => {
          const first = document.querySelector("#list [role=option]");
          if (first && first.textContent.startsWith("当前战场上共有1位玩家")) return "list";
          return window.sanguoPlayed.filter((n) => n === "busy").length > busy && "busy";
        }, { timeout: 10000 }, busy);
        answered = (await got.jsonValue()) === "list";
        if (!answered) await new Promise((r) => setTimeout(r, 500));
      }
      assert.ok(await player.$$eval("#list [role=option]", (os) => os.some((o) => o.textContent.includes("马超孟起"))));
      assert.strictEqual(await linkClosed(), false, "the player's link stays open");
    });
  }
});
