// The game's clock (游戏时钟) for the page: a Worker's timer keeps its period
// while the tab is hidden, where the page's own timers slow to one a second.
// Told a period in milliseconds (0 stops it); posts one message per tick.
"use strict";
let timer = 0;
onmessage = (e) => {
  if (timer) clearInterval(timer);
  timer = 0;
  const period = Number(e.data) | 0;
  if (period > 0) timer = setInterval(() => postMessage(0), period);
};
