// The game page: the two controls, the boxes, the menu bar, the live region,
// the WebSocket to the battlefield, the clock's Worker, the storage and Web
// Audio. The game itself runs in the module (sanguo.js, web_main.cpp), which
// calls the functions of Module.page and is told the page's events.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const text = $("text"), list = $("list"), log = $("log"), menubar = $("menubar");
  let box = $("box");
  const GAME_TITLE = "三国Zorv";
  const WELCOME_AFTER_LOAD_MS = 1000;
  const STORE = "sanguo/";
  let game = null;  // the module's exports, once it runs

  // ---------------------------------------------------------------- the live region
  // Every text the game writes, whole and once, for any screen reader. The
  // texts of one moment (a choice and the round it completes) go in together,
  // as one, so a screen reader cannot read them out of order.
  let unsaid = [];
  function announce(t) {
    if (!unsaid.length) queueMicrotask(sayUnsaid);
    unsaid.push(t);
  }
  function sayUnsaid() {
    const p = document.createElement("p");
    p.textContent = unsaid.join("\n");
    unsaid = [];
    log.appendChild(p);
    while (log.childElementCount > 30) log.removeChild(log.firstElementChild);
  }

  // ---------------------------------------------------------------- the game's own voice
  // The browser's speech, for a player without a screen reader: every text
  // when the player asks for it (F8), at the core's volume, rate and voice.
  const voice = {
    everyText: false, volume: 1, rate: 1, index: 0,
    // The voices that read Chinese, Mainland China's first; else whatever the browser has.
    voices() {
      const all = window.speechSynthesis ? window.speechSynthesis.getVoices() : [];
      const rank = (v) => (/^zh[-_]CN/i.test(v.lang) ? 0 : /^(zh|cmn)/i.test(v.lang) ? 1 : 2);
      const chinese = all.filter((v) => rank(v) < 2).sort((a, b) => rank(a) - rank(b));
      return chinese.length ? chinese : all;
    },
    say(t) {
      const voices = this.voices();
      if (!voices.length) return;
      const u = new SpeechSynthesisUtterance(t.replace(/\r\n/g, "\n"));
      u.voice = voices[this.index % voices.length];
      u.lang = u.voice.lang || "zh-CN";
      u.volume = this.volume;
      u.rate = this.rate;
      window.speechSynthesis.cancel();  // the newest text, not a queue of old ones
      window.speechSynthesis.speak(u);
    },
  };
  // Chrome lists its voices only once asked.
  if (window.speechSynthesis) window.speechSynthesis.getVoices();

  // ---------------------------------------------------------------- 显示编辑框 and 选择列表框
  const toBrowserText = (t) => t.replace(/\r\n/g, "\n");
  let items = [];      // {text, value}; item 0 is the header
  let selected = -1;
  let listEnabled = true, textEnabled = true;

  function renderList() {
    list.textContent = "";
    items.forEach((item, i) => {
      const o = document.createElement("div");
      o.setAttribute("role", "option");
      o.id = "item-" + i;
      o.textContent = item.text;
      o.setAttribute("aria-selected", i === selected ? "true" : "false");
      o.addEventListener("click", () => { select(i); list.focus(); });
      list.appendChild(o);
    });
    if (selected >= 0) list.setAttribute("aria-activedescendant", "item-" + selected);
    else list.removeAttribute("aria-activedescendant");
  }
  function select(i) {
    selected = i >= 0 && i < items.length ? i : -1;
    [...list.children].forEach((o, k) => o.setAttribute("aria-selected", k === selected ? "true" : "false"));
    if (selected >= 0) {
      list.setAttribute("aria-activedescendant", "item-" + selected);
      list.children[selected].scrollIntoView({ block: "nearest" });
      if (voice.everyText && document.activeElement === list) voice.say(items[selected].text);
    } else {
      list.removeAttribute("aria-activedescendant");
    }
  }
  // The list's own walk, as a list box's arrows move its selection.
  function walkList(key) {
    if (!items.length) return false;
    const page = 8, last = items.length - 1, at = selected < 0 ? 0 : selected;
    const to = { ArrowUp: at - 1, ArrowDown: selected < 0 ? 0 : at + 1, Home: 0, End: last,
                 PageUp: at - page, PageDown: at + page }[key];
    if (to === undefined) return false;
    select(Math.max(0, Math.min(last, to)));
    return true;
  }

  // ---------------------------------------------------------------- the boxes
  const BUTTONS = { ok: 0, cancel: 1, yes: 2, no: 3 };
  const KINDS = ["messageOk", "messageOkCancel", "messageYesNoCancel", "inputText", "inputMasked", "inputInteger"];
  const TOPIC_SERVER_ADDRESS = 2;
  let questionKind = 0, questionTopic = 0, answering = false, wantFocus = null;

  // Every box is a new dialog: a screen reader reads a box's prompt as it
  // opens only when the dialog is new to it, and one box often opens as the
  // last closes (the nickname, then the address).
  function freshBox() {
    const fresh = box.cloneNode(true);
    box.replaceWith(fresh);
    box = fresh;
    $("box-input").addEventListener("keydown", (e) => {
      if (e.key === "Enter") { e.preventDefault(); answer(BUTTONS.ok); }
    });
    box.addEventListener("cancel", (e) => { e.preventDefault(); answer(BUTTONS.cancel); });
    // The welcome is not modal, yet it keeps the keys as a box does: Esc
    // answers it and Tab stays in it.
    box.addEventListener("keydown", (e) => {
      if (box.matches(":modal")) return;
      if (e.key === "Escape") { e.preventDefault(); answer(BUTTONS.cancel); }
      if (e.key === "Tab") e.preventDefault();
    });
  }
  let ownAnswer = null;  // a box of the page's own, not the game's
  function showQuestion(prompt, title, initial, onAnswer) {
    freshBox();
    ownAnswer = onAnswer || null;
    const kind = onAnswer ? "messageOk" : KINDS[questionKind];
    $("box-title").textContent = title || GAME_TITLE;
    $("box-prompt").textContent = toBrowserText(prompt);
    const input = $("box-input");
    const asks = kind.startsWith("input");
    // The prompt is read once: as the name of the input that asks, or else
    // as the description of the box.
    if (asks) box.removeAttribute("aria-describedby"); else box.setAttribute("aria-describedby", "box-prompt");
    input.hidden = !asks;
    input.type = kind === "inputMasked" ? "password" : "text";
    input.inputMode = kind === "inputInteger" ? "numeric" : "text";
    // The address box comes filled with the battlefield that served the page.
    if (!onAnswer && questionTopic === TOPIC_SERVER_ADDRESS && !initial) initial = location.host;
    input.value = initial || "";
    const buttons = $("box-buttons");
    buttons.textContent = "";
    const names = { messageOk: [["确定", "ok"]], messageOkCancel: [["确定", "ok"], ["取消", "cancel"]],
                    messageYesNoCancel: [["是(Y)", "yes"], ["否(N)", "no"], ["取消", "cancel"]] }[kind] ||
                  [["确定", "ok"], ["取消", "cancel"]];
    for (const [caption, button] of names) {
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = caption;
      b.addEventListener("click", () => answer(BUTTONS[button]));
      buttons.appendChild(b);
    }
    answering = false;
    // The welcome is not modal: a modal box takes the rest of the page from a
    // screen reader, and one that was reading the page just loaded loses its
    // place and tells nothing of the box.
    if (onAnswer) box.show(); else box.showModal();
    (asks ? input : buttons.firstElementChild).focus();
    if (asks) input.select();
  }
  function answer(button) {
    if (answering || !box.open) return;
    answering = true;
    const typed = $("box-input").hidden ? "" : $("box-input").value;
    box.close();
    // The focus goes where the game last put it while the box was open.
    if (wantFocus) wantFocus.focus();
    if (ownAnswer) {
      const then = ownAnswer;
      ownAnswer = null;
      return then();
    }
    call(() => game.answer(button, typed));
  }

  // ---------------------------------------------------------------- the link
  let socket = null, opened = false;
  function splitAddress(address, port) {
    let host = address.trim(), m;
    if ((m = /^\[([^\]]+)\](?::(\d+))?$/.exec(host))) return [m[1], m[2] ? +m[2] : port];
    if ((m = /^([^:]+):(\d+)$/.exec(host))) return [m[1], +m[2]];
    return [host, port];
  }
  function connect(address, port) {
    closeLink();
    const [host, p] = splitAddress(address, port);
    const scheme = location.protocol === "https:" ? "wss" : "ws";
    let ws;
    try {
      ws = new WebSocket(`${scheme}://${host.includes(":") ? "[" + host + "]" : host}:${p}/ws`);
    } catch (e) {
      setTimeout(() => call(() => game.connectFailed()), 0);
      return;
    }
    ws.binaryType = "arraybuffer";
    socket = ws;
    opened = false;
    ws.onopen = () => { if (socket === ws) { opened = true; call(() => game.connected()); } };
    ws.onmessage = (e) => {
      if (socket !== ws || !(e.data instanceof ArrayBuffer)) return;
      const bytes = new Uint8Array(e.data);
      call(() => game.message(bytes));
    };
    ws.onclose = () => {
      if (socket !== ws) return;
      socket = null;
      call(() => (opened ? game.closed() : game.connectFailed()));
    };
  }
  function closeLink() {
    if (!socket) return;
    const ws = socket;
    socket = null;  // a close the game asked for tells it nothing
    ws.close();
  }
  function send(bytes) {
    if (!socket || !opened || socket.readyState !== WebSocket.OPEN) return false;
    socket.send(bytes);
    return true;
  }

  // ---------------------------------------------------------------- the clock
  // A Worker's timer keeps its pace in a hidden tab, where the page's own slow down.
  const clock = new Worker("clock-worker.js");
  clock.onmessage = () => call(() => game.tick());

  // ---------------------------------------------------------------- storage
  function readSetting(section, key) {
    return localStorage.getItem(STORE + section + "/" + key) || "";
  }
  function writeSetting(section, key, value) {
    try { localStorage.setItem(STORE + section + "/" + key, value); } catch (e) { /* storage full or refused */ }
  }
  // The computer's identity: a random id kept in the storage. Clearing the
  // site's data makes this browser another computer to every battlefield.
  function identity() {
    let id = localStorage.getItem(STORE + "identity");
    if (!id) {
      const bytes = crypto.getRandomValues(new Uint8Array(8));
      id = "WEB-" + [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("").toUpperCase();
      try { localStorage.setItem(STORE + "identity", id); } catch (e) { /* kept for this visit only */ }
    }
    return id;
  }

  // ---------------------------------------------------------------- sound
  // Started by the first key (browsers let a page sound only after the player acts).
  let audio = null, effects = null, effectsLevel = 1;
  const decoded = new Map();  // name -> Promise<AudioBuffer|null>
  const buffers = new Map();  // id -> {name, copies: [{source, left, right}]}
  let firstSoundAt = 0, lastKeyAt = 0;
  function startAudio() {
    if (audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context();
    effects = audio.createGain();
    effects.gain.value = effectsLevel;
    effects.connect(audio.destination);
    music.attach();
    // Music the game started before the first key was held back by the browser.
    if (music.state === 2 && music.element.paused) music.element.play().catch(() => {});
  }
  function soundData(name) {
    if (!decoded.has(name)) {
      decoded.set(name, fetch("sounds/" + encodeURIComponent(name) + ".ogg")
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(r.status)))
        .then((data) => audio.decodeAudioData(data))
        .catch(() => null));
    }
    return decoded.get(name);
  }
  // The game's pan: each side its own gain (a splitter, two gains and a
  // merger), the far side attenuated by the pan's hundredths of a decibel.
  // The centre is at full level on both sides, as on the desktop.
  function pannedVoice(context, data, left, right, destination) {
    const source = context.createBufferSource();
    source.buffer = data;
    const stereo = context.createGain();  // a mono sound to both sides first
    stereo.channelCount = 2;
    stereo.channelCountMode = "explicit";
    stereo.channelInterpretation = "speakers";
    const split = context.createChannelSplitter(2);
    const l = context.createGain(), r = context.createGain();
    const merge = context.createChannelMerger(2);
    l.gain.value = left;
    r.gain.value = right;
    source.connect(stereo);
    stereo.connect(split);
    split.connect(l, 0);
    split.connect(r, 1);
    l.connect(merge, 0, 0);
    r.connect(merge, 0, 1);
    merge.connect(destination);
    return { source, left: l, right: r };
  }
  // The names of the sounds the game asked for, the last 200: what a test
  // or a bug report reads of what was heard.
  const played = [];
  window.sanguoPlayed = played;
  function playNamed(name, left, right, onVoice) {
    played.push(name);
    if (played.length > 200) played.shift();
    if (!audio) return;
    soundData(name).then((data) => {
      if (!data) return;
      const voice = pannedVoice(audio, data, left, right, effects);
      voice.playing = true;
      voice.source.onended = () => { voice.playing = false; };
      voice.source.start();
      if (!firstSoundAt) {  // the first sound's delay after its key, for the benchmark
        firstSoundAt = performance.now();
        window.sanguoFirstSoundDelay = firstSoundAt - lastKeyAt;
      }
      if (onVoice) onVoice(voice);
    });
  }

  // ---------------------------------------------------------------- music
  // One <audio> element through the same left and right gains.
  const music = {
    element: new Audio(), state: 0, left: null, right: null,
    attach() {
      if (this.left || !audio) return;
      const source = audio.createMediaElementSource(this.element);
      // The graph of pannedVoice after its source, for a media element.
      const stereo = audio.createGain();
      stereo.channelCount = 2;
      stereo.channelCountMode = "explicit";
      stereo.channelInterpretation = "speakers";
      const split = audio.createChannelSplitter(2), merge = audio.createChannelMerger(2);
      this.left = audio.createGain();
      this.right = audio.createGain();
      source.connect(stereo);
      stereo.connect(split);
      split.connect(this.left, 0);
      split.connect(this.right, 1);
      this.left.connect(merge, 0, 0);
      this.right.connect(merge, 0, 1);
      merge.connect(audio.destination);
      this.volumes(this.leftLevel ?? 100, this.rightLevel ?? 100);
    },
    volumes(l, r) {
      this.leftLevel = l;
      this.rightLevel = r;
      if (this.left) { this.left.gain.value = l / 100; this.right.gain.value = r / 100; }
    },
  };
  // MusicState: none 0, stopped 1, playing 2, paused 3.
  music.element.addEventListener("ended", () => { music.state = 1; });
  // For the tests: the music's element and its two gains, as the game sets them.
  window.sanguoMusic = music;

  // ---------------------------------------------------------------- keys
  const CODES = { Enter: 0, " ": 1, Escape: 2, Tab: 3, ArrowUp: 4, ArrowDown: 5, ArrowLeft: 6, ArrowRight: 7,
                  PageUp: 8, PageDown: 9, Home: 10, End: 11 };
  const DIGIT0 = 12, F1 = 22, LETTER = 34;
  // The keys browsers keep, each with Alt+Shift and a key of its own (by its
  // place on the keyboard, whatever the layout types there). The function keys
  // on the digit row, F1 … F12 on 1 … 9, 0, -, =; with Shift the row under it
  // (Shift+F9 … Shift+F12 on O, P, [, ]); with Ctrl the row under that (Ctrl+F10
  // and Ctrl+F11 on ; and '), with Ctrl and Shift the bottom row (. and /).
  // Any other letter with Alt+Shift stands for Ctrl and the letter, but for
  // Ctrl+I: Chrome and Edge keep Alt+Shift+I for their feedback window, so
  // Alt+Shift+R (recommended servers) is its stand-in, and Alt+Shift+I still
  // works where the browser lets it through.
  const LETTER_STAND_INS = { KeyR: "I" };
  const STAND_INS = [
    ["Digit1", "F1"], ["Digit2", "F2"], ["Digit3", "F3"], ["Digit4", "F4"], ["Digit5", "F5"], ["Digit6", "F6"],
    ["Digit7", "F7"], ["Digit8", "F8"], ["Digit9", "F9"], ["Digit0", "F10"], ["Minus", "F11"], ["Equal", "F12"],
    ["KeyO", "Shift+F9"], ["KeyP", "Shift+F10"], ["BracketLeft", "Shift+F11"], ["BracketRight", "Shift+F12"],
    ["Semicolon", "Ctrl+F10"], ["Quote", "Ctrl+F11"], ["Period", "Ctrl+Shift+F10"], ["Slash", "Ctrl+Shift+F11"],
  ];
  const CODE_NAMES = { Minus: "-", Equal: "=", BracketLeft: "[", BracketRight: "]", Semicolon: ";", Quote: "'",
                       Period: ".", Slash: "/" };
  const codeName = (c) => CODE_NAMES[c] || c.replace(/^(Digit|Key)/, "");
  const standInOf = new Map(STAND_INS.map(([c, keys]) => [keys, "Alt+Shift+" + codeName(c)]));
  const standsFor = new Map(STAND_INS.map(([c, keys]) => {
    const f = /F(\d+)$/.exec(keys)[1];
    return [c, { code: F1 + +f - 1, ctrl: +/Ctrl\+/.test(keys), shift: +/Shift\+/.test(keys), alt: 0, letter: 0 }];
  }));
  // A key event as the game's key, the stand-ins as the keys they stand for.
  function gameKey(e) {
    let ctrl = e.ctrlKey, shift = e.shiftKey, alt = e.altKey, code = -1, letter = 0;
    const c = e.code || "";
    if (alt && shift) {
      const k = standsFor.get(c);
      if (k && !ctrl) return k;
      // Ctrl+Alt+Shift on the digit row: Ctrl with that function key (the older
      // stand-in of Ctrl+F10 and Ctrl+F11, kept for the players who learnt it).
      if (k && ctrl && !k.ctrl && !k.shift) return { ...k, ctrl: 1 };
      if (!ctrl && /^Key[A-Z]$/.test(c)) {
        return { code: LETTER, ctrl: 1, shift: 0, alt: 0, letter: (LETTER_STAND_INS[c] || c[3]).charCodeAt(0) };
      }
    }
    if (e.key in CODES) code = CODES[e.key];
    else if (/^F([1-9]|1[0-2])$/.test(e.key)) code = F1 + +e.key.slice(1) - 1;
    else if (/^Digit[0-9]$/.test(c)) code = DIGIT0 + +c.slice(5);
    else if (/^Numpad[0-9]$/.test(c)) code = DIGIT0 + +c.slice(6);
    else if (/^Key[A-Z]$/.test(c)) { code = LETTER; letter = c.charCodeAt(3); }
    if (code < 0) return null;
    return { code, ctrl: +ctrl, shift: +shift, alt: +alt, letter };
  }
  // Every key of the page: the menu's shortcuts wherever the focus is (as the
  // window's), the game's keys on its two controls, the rest left to the browser.
  function pageKey(e) {
    lastKeyAt = performance.now();
    startAudio();
    if (!game || box.open || e.defaultPrevented) return;
    if (e.altKey && !e.ctrlKey && !e.shiftKey && /^Key[A-Z]$/.test(e.code) && openMenuByLetter(e.code[3])) {
      e.preventDefault();
      return;
    }
    // Tab goes between the two controls, as in the window; Shift+Tab is the
    // page's (back to the menu bar from 显示编辑框).
    if (e.key === "Tab" && !e.shiftKey && !e.ctrlKey && !e.altKey && (e.target === text || e.target === list)) {
      e.preventDefault();
      const other = e.target === text ? list : text;
      if (other === list ? listEnabled : textEnabled) { wantFocus = other; other.focus(); }
      return;
    }
    const k = gameKey(e);
    if (!k) return;
    const control = e.target === text && textEnabled ? 0 : e.target === list && listEnabled ? 1 : -1;
    if (control === 1 && k.code === LETTER && !k.ctrl && !k.alt) return;  // type-ahead is the list's
    if (control < 0 && menubar.contains(e.target) && !k.ctrl && !k.alt && !(k.code >= F1 && k.code < LETTER)) return;
    const took = call(() => game.key(control, k.code, k.ctrl, k.shift, k.alt, k.letter));
    if (took) {
      e.preventDefault();
    } else if (control === 1 && walkList(e.key)) {
      e.preventDefault();
    }
  }
  document.addEventListener("keydown", pageKey);

  // ---------------------------------------------------------------- the menu bar
  let menuReturn = null;
  function readMenu() {
    const rows = (game && game.menu()) || "";
    const root = { children: [] }, stack = [root];
    for (const line of rows.split("\n")) {
      if (!line) continue;
      const [depth, command, enabled, visible, ticked, caption, shortcut] = line.split("\t");
      const entry = { command: +command, enabled: enabled === "1", visible: visible === "1", ticked: ticked === "1",
                      caption, shortcut, children: [] };
      stack.length = +depth + 1;
      stack[stack.length - 1].children.push(entry);
      stack.push(entry);
    }
    return root.children;
  }
  const plain = (caption) => caption.replace(/&(.)/, "$1");
  const accessLetter = (caption) => { const m = /&([A-Za-z])/.exec(caption); return m ? m[1].toUpperCase() : ""; };
  // A menu shortcut as the page takes it: the stand-in of a key browsers keep.
  function standIn(shortcut) {
    const m = /^Ctrl\+([A-Z])$/.exec(shortcut);
    if (m) {
      const own = Object.keys(LETTER_STAND_INS).find((c) => LETTER_STAND_INS[c] === m[1]);
      return "Alt+Shift+" + (own ? codeName(own) : m[1]);
    }
    return standInOf.get(shortcut) || shortcut;
  }
  function buildMenuBar() {
    menubar.textContent = "";
    readMenu().forEach((m, i) => {
      const item = document.createElement("div");
      item.setAttribute("role", "menuitem");
      item.setAttribute("aria-haspopup", "menu");
      item.setAttribute("aria-expanded", "false");
      item.tabIndex = i === 0 ? 0 : -1;
      item.textContent = plain(m.caption);
      item.dataset.letter = accessLetter(m.caption);
      item.addEventListener("click", () => openMenu(item));
      menubar.appendChild(item);
    });
  }
  function closeMenus() {
    for (const item of menubar.children) {
      item.setAttribute("aria-expanded", "false");
      const sub = item.nextElementSibling && item.querySelector('[role="menu"]');
      if (sub) sub.remove();
    }
    document.querySelectorAll('#menubar [role="menu"]').forEach((m) => m.remove());
  }
  function fillMenu(entries) {
    const menu = document.createElement("div");
    menu.setAttribute("role", "menu");
    for (const e of entries) {
      if (!e.visible) continue;
      const it = document.createElement("div");
      it.tabIndex = -1;
      if (e.command < 0) {
        it.setAttribute("role", "menuitem");
        it.setAttribute("aria-haspopup", "menu");
        it.setAttribute("aria-expanded", "false");
        it.textContent = plain(e.caption);
        it.subEntries = e.children;
      } else {
        it.setAttribute("role", e.ticked ? "menuitemcheckbox" : "menuitem");
        if (e.ticked) it.setAttribute("aria-checked", "true");
        const keys = e.shortcut ? standIn(e.shortcut) : "";
        it.textContent = plain(e.caption) + (keys ? "  " + keys : "");
        if (keys) it.setAttribute("aria-keyshortcuts", keys.replace("Ctrl", "Control"));
        if (!e.enabled) it.setAttribute("aria-disabled", "true");
        it.command = e.command;
        it.enabledNow = e.enabled;
      }
      it.dataset.letter = accessLetter(e.caption);
      it.addEventListener("click", (ev) => { ev.stopPropagation(); activate(it); });
      menu.appendChild(it);
    }
    return menu;
  }
  function openMenu(item, focusLast) {
    if (!menuReturn || !menubar.contains(document.activeElement)) menuReturn = document.activeElement;
    closeMenus();
    const entries = readMenu()[[...menubar.children].indexOf(item)].children;
    const menu = fillMenu(entries);
    item.appendChild(menu);
    item.setAttribute("aria-expanded", "true");
    const first = focusLast ? menu.lastElementChild : menu.firstElementChild;
    if (first) first.focus();
  }
  function openMenuByLetter(letter) {
    if (!menubar.childElementCount) buildMenuBar();
    const item = [...menubar.children].find((m) => m.dataset.letter === letter.toUpperCase());
    if (!item) return false;
    openMenu(item);
    return true;
  }
  function leaveMenu() {
    closeMenus();
    const back = menuReturn && document.contains(menuReturn) ? menuReturn : text;
    menuReturn = null;
    back.focus();
  }
  function activate(it) {
    if (it.subEntries) {
      const sub = fillMenu(it.subEntries);
      it.appendChild(sub);
      it.setAttribute("aria-expanded", "true");
      if (sub.firstElementChild) sub.firstElementChild.focus();
      return;
    }
    if (!it.enabledNow) return;
    const command = it.command;
    leaveMenu();
    call(() => game.command(command));
  }
  menubar.addEventListener("keydown", (e) => {
    startAudio();
    const el = document.activeElement;
    const inBar = el && el.parentElement === menubar;
    const bar = [...menubar.children];
    const top = inBar ? el : el.closest("#menubar > [role=menuitem]");
    const siblings = inBar ? bar : [...el.parentElement.children];
    const at = siblings.indexOf(el);
    const move = (list, i) => { const t = list[(i + list.length) % list.length]; if (t) t.focus(); return t; };
    switch (e.key) {
      case "ArrowRight":
        if (!inBar && el.subEntries) activate(el);
        else { const next = move(bar, bar.indexOf(top) + 1); if (!inBar) openMenu(next); }
        break;
      case "ArrowLeft":
        if (!inBar && el.parentElement.parentElement !== top) { const owner = el.parentElement.parentElement; el.parentElement.remove(); owner.setAttribute("aria-expanded", "false"); owner.focus(); }
        else { const prev = move(bar, bar.indexOf(top) - 1); if (!inBar) openMenu(prev); }
        break;
      case "ArrowDown": if (inBar) openMenu(el); else move(siblings, at + 1); break;
      case "ArrowUp": if (inBar) openMenu(el, true); else move(siblings, at - 1); break;
      case "Home": move(siblings, 0); break;
      case "End": move(siblings, siblings.length - 1); break;
      case "Enter": case " ": if (inBar) openMenu(el); else activate(el); break;
      case "Escape": leaveMenu(); break;
      case "Tab": closeMenus(); return;
      default: {  // an item's access letter
        const letter = /^Key[A-Z]$/.test(e.code) && !e.ctrlKey && !e.altKey ? e.code[3] : "";
        const target = letter && siblings.find((x) => x.dataset.letter === letter);
        if (!target) return;
        if (inBar) openMenu(target); else activate(target);
      }
    }
    e.preventDefault();
  });

  // ---------------------------------------------------------------- calls into the game
  // An event for the game, then the menu bar brought up to date.
  function call(f) {
    try { return f(); } finally { if (!menubar.contains(document.activeElement)) buildMenuBar(); }
  }

  // ---------------------------------------------------------------- what the module calls
  let listHeader = "", pending = [];
  const page = {
    setText(t, caretAtEnd) {
      text.value = toBrowserText(t);
      const at = caretAtEnd ? text.value.length : 0;
      text.setSelectionRange(at, at);
      if (caretAtEnd) text.scrollTop = text.scrollHeight; else text.scrollTop = 0;
      announce(t.replace(/\r\n/g, "\n"));
    },
    appendLine(line) {
      text.value += "\n" + toBrowserText(line);
      text.setSelectionRange(text.value.length, text.value.length);
      text.scrollTop = text.scrollHeight;
      announce(line);
    },
    listBegin(header) { listHeader = header; pending = []; },
    listItem(t, value) { pending.push({ text: t, value }); },
    listEnd() { items = [{ text: listHeader, value: 0 }, ...pending]; selected = -1; renderList(); return 0; },
    clearList() { items = []; selected = -1; renderList(); return 0; },
    selectItem(i) { select(i); return 0; },
    selectedIndex() { return selected; },
    // Off, 显示编辑框 still holds the focus, so the page never drops a screen
    // reader back to reading the page (where the game's keys do not reach it).
    enableText(on) { textEnabled = !!on; text.setAttribute("aria-disabled", on ? "false" : "true"); return 0; },
    enableList(on) { listEnabled = !!on; list.setAttribute("aria-disabled", on ? "false" : "true"); return 0; },
    focusText() { wantFocus = text; if (!box.open) text.focus(); return 0; },
    focusList() { wantFocus = list; if (!box.open) list.focus(); return 0; },
    questionKind(kind, topic) { questionKind = kind; questionTopic = topic; return 0; },
    showQuestion(prompt, title, initial) { showQuestion(prompt, title, initial); },
    connect(host, port) { connect(host, port); },
    send(bytes) { return send(bytes); },
    closeLink() { closeLink(); return 0; },
    setClockPeriod(ms) { clock.postMessage(ms); return 0; },
    readSetting, writeSetting,
    hostName() { return "Web:" + location.host; },
    identity,
    setClipboard(t) { if (navigator.clipboard) navigator.clipboard.writeText(t).catch(() => {}); },
    openAddress(address) { window.open(address, "_blank", "noopener"); },
    httpGet(url, id) {
      fetch(url).then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(r.status)))
        .then((data) => call(() => game.httpPage(id, true, new Uint8Array(data))))
        .catch(() => call(() => game.httpPage(id, false, new Uint8Array(0))));
    },
    playSound(name) { playNamed(name, 1, 1); },
    loadBuffer(name, id) {
      buffers.set(id, { name, copies: [] });
      if (audio) soundData(name);
    },
    soundingCopy(id, copy) { const b = buffers.get(id); return b && b.copies[copy] && b.copies[copy].playing ? 1 : 0; },
    playBuffer(id, copy, left, right) {
      const b = buffers.get(id);
      if (!b) return;
      const old = b.copies[copy];
      if (old && old.playing) { try { old.source.stop(); } catch (e) { /* already over */ } }
      playNamed(b.name, left, right, (voice) => { b.copies[copy] = voice; });
    },
    panBuffer(id, copy, left, right) {
      const b = buffers.get(id);
      if (!b) return;
      for (const v of b.copies) if (v && v.playing) { v.left.gain.value = left; v.right.gain.value = right; }
    },
    destroyBuffer(id) { buffers.delete(id); return 0; },
    setSoundVolume(percent) { effectsLevel = percent / 100; if (effects) effects.gain.value = effectsLevel; return 0; },
    musicOpen(name) {
      music.element.src = "music/" + encodeURIComponent(name) + ".mp3";
      music.state = 1;
      music.volumes(100, 100);
    },
    musicClose() { music.element.pause(); music.element.removeAttribute("src"); music.state = 0; return 0; },
    musicState() { return music.state; },
    musicPlay(fromMs) {
      if (!music.state) return 0;
      if (fromMs >= 0) music.element.currentTime = fromMs / 1000;
      music.state = 2;
      music.element.play().catch(() => {});
      return 0;
    },
    musicPause() { if (music.state === 2) { music.element.pause(); music.state = 3; } return 0; },
    musicVolumes(l, r) { music.volumes(l, r); return 0; },
    speak(t) { voice.say(t); },
    speakEveryText(on) { voice.everyText = !!on; return 0; },
    speechVoices() { return voice.voices().length; },
    // The core's levels: volume 0…100, rate -100…100 (half to twice the normal pace), the voice's place.
    voiceLevels(volume, rate, index) {
      voice.volume = volume / 100;
      voice.rate = Math.pow(2, rate / 100);
      voice.index = index;
    },
    exitGame() { closeLink(); announce("游戏已退出，关闭本页即可。"); return 0; },
  };
  // For the tests: the pan law rendered offline, exactly as the game plays it.
  window.sanguoPannedVoice = pannedVoice;

  // A screen reader that began reading the page out as it loaded may, when
  // the welcome's Enter stops it, put the focus where its reading stood (the
  // menu bar). Moved without a key of the player's in the moment after, the
  // focus goes back where the game put it.
  function keepFocusAfterWelcome() {
    const closedAt = performance.now();
    const keep = (e) => {
      if (performance.now() - closedAt > 2000 || lastKeyAt > closedAt) {
        document.removeEventListener("focusin", keep);
      } else if (wantFocus && e.target !== wantFocus && !box.open) {
        wantFocus.focus();
      }
    };
    document.addEventListener("focusin", keep);
  }

  // ---------------------------------------------------------------- start
  window.Module = {
    page,
    onRuntimeInitialized() {
      const M = window.Module;
      const withText = (t, f) => {
        const n = M.lengthBytesUTF8(t) + 1, p = M._malloc(n);
        M.stringToUTF8(t, p, n);
        try { return f(p); } finally { M._free(p); }
      };
      const handedOut = (p) => { const s = M.UTF8ToString(p); M._free(p); return s; };
      const withBytes = (bytes, f) => {
        const p = M._malloc(bytes.length || 1);
        M.HEAPU8.set(bytes, p);
        try { return f(p, bytes.length); } finally { M._free(p); }
      };
      game = {
        key: (...a) => M._sanguo_key(...a),
        command: (c) => M._sanguo_command(c),
        menu: () => handedOut(M._sanguo_menu()),
        welcome: () => handedOut(M._sanguo_welcome()).split("\n"),
        answer: (button, typed) => withText(typed, (p) => M._sanguo_answer(button, p)),
        connected: () => M._sanguo_connected(),
        connectFailed: () => M._sanguo_connect_failed(),
        message: (bytes) => withBytes(bytes, (p, n) => M._sanguo_message(p, n)),
        closed: () => M._sanguo_closed(),
        tick: () => M._sanguo_tick(),
        httpPage: (id, ok, bytes) => withBytes(bytes, (p, n) => M._sanguo_http_page(id, ok ? 1 : 0, p, n)),
      };
      // For the tests: a pan's two gains, as the game sets them.
      window.sanguoPanGains = (pan) => [M._sanguo_channel_volume(pan, 0) / 255, M._sanguo_channel_volume(pan, 1) / 255];
      call(() => M._sanguo_start());
      document.body.dataset.ready = String(performance.now());
      // The welcome box takes the focus as the page opens; its Enter is the
      // player's first key, which lets the page sound. A screen reader that
      // has just read the new page out reads only what has the focus, not the
      // box around it, so the box's button carries the welcome text.
      wantFocus = wantFocus || text;
      const welcome = () => {
        if (box.open) return;
        const [title, prompt] = game.welcome();
        showQuestion(prompt, title, "", () => { playNamed("ok", 1, 1); keepFocusAfterWelcome(); });
        const ok = $("box-buttons").firstElementChild;
        ok.setAttribute("aria-label", $("box-prompt").textContent + " " + ok.textContent);
        box.removeAttribute("aria-describedby");
      };
      // Opened while the page has the focus, so that the focus moving into it
      // is told, and a moment after the page has loaded: a screen reader reads
      // a page that has just loaded from its top and would not tell the box.
      const whenFocused = () => (document.hasFocus() ? welcome() : window.addEventListener("focus", welcome, { once: true }));
      const afterLoad = () => setTimeout(whenFocused, WELCOME_AFTER_LOAD_MS);
      if (document.readyState === "complete") afterLoad(); else window.addEventListener("load", afterLoad, { once: true });
    },
  };
})();
