// What the page's tests share: a real sanguo-server on free loopback ports,
// the page served beside it, and a headless Chromium driven by puppeteer-core.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

const CHROMIUM = process.env.SANGUO_CHROMIUM || "/usr/bin/chromium";

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on("error", reject);
    s.listen(0, "127.0.0.1", () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
}

function listening(port, ms = 10000) {
  const until = Date.now() + ms;
  return new Promise((resolve, reject) => {
    const attempt = () => {
      const c = net.connect(port, "127.0.0.1");
      c.on("connect", () => { c.destroy(); resolve(); });
      c.on("error", () => (Date.now() > until ? reject(new Error("nothing listens on " + port)) : setTimeout(attempt, 50)));
    };
    attempt();
  });
}

// The battlefield on its game port and its web port, serving the page's
// files from webRoot. Resolves to {pageUrl, gamePort, log(), stop()}; log()
// is what the server has written to its standard error so far.
async function startBattlefield(serverPath, webRoot) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "sanguo-web-"));
  const gamePort = await freePort(), webPort = await freePort();
  const server = spawn(serverPath, ["--port", String(gamePort), "--web-port", String(webPort), "--web-root", webRoot,
                                    "--data-dir", data, "--seed", "7"],
                       { stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  server.stderr.on("data", (chunk) => { log += chunk; process.stderr.write(chunk); });
  const killServer = () => server.kill("SIGKILL");
  process.on("exit", killServer);  // never left behind by a test that fails
  await listening(gamePort);
  await listening(webPort);
  return {
    pageUrl: `http://127.0.0.1:${webPort}/`,
    gamePort,
    log: () => log,
    async stop() {
      process.off("exit", killServer);
      server.kill("SIGTERM");
      await new Promise((r) => (server.exitCode !== null ? r() : server.on("exit", r)));
      fs.rmSync(data, { recursive: true, force: true });
    },
  };
}

// A headless Chromium, silent. It lets a page sound before any key and keeps a
// hidden page's timers at full pace unless a test of those rules asks for the
// browser's own: soundAfterKey (a page sounds only after the player acts),
// throttleHidden (a hidden page's timers slow to one a second, which
// puppeteer turns off by default).
async function startBrowser({ soundAfterKey = false, throttleHidden = false } = {}) {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ["--no-sandbox", ...(soundAfterKey ? [] : ["--autoplay-policy=no-user-gesture-required"]),
           "--disable-gpu", "--mute-audio"],
    ignoreDefaultArgs: throttleHidden ? ["--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                                         "--disable-backgrounding-occluded-windows"] : [],
  });
}

// A key with Alt and Shift held: the page's stand-in for a key the browser keeps.
async function altShift(page, code) {
  await page.keyboard.down("Alt");
  await page.keyboard.down("Shift");
  await page.keyboard.press(code);
  await page.keyboard.up("Shift");
  await page.keyboard.up("Alt");
}

// The page loaded and its welcome box passed with Enter, as a player starts.
async function enterGame(page) {
  await page.waitForSelector("body[data-ready]", { timeout: 10000 });
  await page.waitForFunction(() => document.getElementById("box").open, { timeout: 10000 });
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => !document.getElementById("box").open, { timeout: 10000 });
}

// A new player on the page, past the welcome: the nickname box by Alt+Shift+N,
// the address box's filled address, his first general.
async function newPlayer(page, nickname) {
  await enterGame(page);
  await altShift(page, "KeyN");
  await page.waitForFunction(() => document.getElementById("box").open);
  await page.keyboard.type(nickname);
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("box-prompt").textContent === "请输入服务器IP地址");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => /归入你的帐下听令！/.test(document.getElementById("text").value), { timeout: 15000 });
}

// sanguo-bot on the battlefield's game port, its state in a folder of its own.
function startBot(battlefield, seed) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "sanguo-web-bot-"));
  const bot = spawn(process.env.SANGUO_BOT, ["--server", "127.0.0.1:" + battlefield.gamePort, "--seed", String(seed),
                                             "--state-file", path.join(folder, "bots.state")], { stdio: "ignore" });
  return { stop() { bot.kill("SIGKILL"); fs.rmSync(folder, { recursive: true, force: true }); } };
}

// F1 (Alt+Shift+1): the player list with the bot in it; Enter on him challenges him.
async function challengeBot(page) {
  await altShift(page, "Digit1");
  await page.waitForFunction(() => document.activeElement.id === "list" &&
    document.querySelector("#list [role=option]").textContent.startsWith("当前战场上共有2位玩家"), { timeout: 15000 });
  const items = await page.$$eval("#list [role=option]", (os) => os.map((o) => o.textContent));
  const botAt = items.findIndex((s) => s.includes("人机"));
  if (botAt <= 0) throw new Error("no bot in the player list: " + JSON.stringify(items));
  for (let i = 0; i < botAt; ++i) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
}

module.exports = { startBattlefield, startBrowser, freePort, altShift, enterGame, newPlayer, startBot, challengeBot };
