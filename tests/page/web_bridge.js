// A stand-in for the battlefield's web port, for the page's tests when the
// server at hand has none: the page's files over HTTP, and each WebSocket on
// /ws joined to a TCP connection of the real sanguo-server (one binary
// message each way per game message; on TCP, the game's 4-byte length frames).
"use strict";
const http = require("http");
const net = require("net");
const fs = require("fs");
const path = require("path");
const { WebSocketServer } = require("ws");

const TYPES = { ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
                ".wasm": "application/wasm", ".ogg": "audio/ogg", ".mp3": "audio/mpeg" };

// Starts serving root on a free loopback port; resolves to {port, close()}.
function startBridge(root, gamePort) {
  const server = http.createServer((req, res) => {
    let file = decodeURIComponent(new URL(req.url, "http://x").pathname);
    if (file.endsWith("/")) file += "index.html";
    const full = path.join(root, path.normalize(file));
    if (!full.startsWith(root)) { res.writeHead(404); res.end(); return; }
    fs.readFile(full, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { "Content-Type": TYPES[path.extname(full)] || "application/octet-stream" });
      res.end(data);
    });
  });
  const wss = new WebSocketServer({ server, path: "/ws" });
  wss.on("connection", (ws) => {
    const tcp = net.connect(gamePort, "127.0.0.1");
    let pending = Buffer.alloc(0);
    tcp.on("data", (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      while (pending.length >= 4) {
        const n = pending.readUInt32BE(0);
        if (pending.length < 4 + n) break;
        ws.send(pending.subarray(4, 4 + n), { binary: true });
        pending = pending.subarray(4 + n);
      }
    });
    ws.on("message", (data) => {
      const head = Buffer.alloc(4);
      head.writeUInt32BE(data.length, 0);
      tcp.write(Buffer.concat([head, data]));
    });
    tcp.on("close", () => ws.close());
    tcp.on("error", () => ws.close());
    ws.on("close", () => tcp.destroy());
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({
      port: server.address().port,
      close: () => new Promise((done) => { for (const c of wss.clients) c.terminate(); wss.close(); server.close(done); }),
    }));
  });
}

module.exports = { startBridge };
