#!/usr/bin/python3
"""orca_road.py --sanguo PATH --server PATH --bot PATH

Run under with-orca. A new player's evening as a blind player hears it, with
the real Orca listening: sanguo against a real sanguo-server on a free
loopback port and one sanguo-bot, keys sent with xdotool. Along the road:
the welcome box, a new game (nickname and address boxes), the players list,
the bot's profile, the record, the news, a challenge, the dispatch, a round chosen with the keys and
one chosen by the clock, rounds until the player's only general is lost, game
over, and the closing question.

What must hold, checked on Orca's own log and the game's text log:
- every text written into 显示编辑框 is spoken whole, in the order written,
  by Orca, or by the game's own voice when the focus never reached the box;
- no text is spoken more often than it was written;
- each box's text is spoken once as it opens;
- the list's header is spoken when the list takes the focus.
For each step it prints what the box held and what Orca said. Exit status 0
only when every step was seen and every check holds.
"""
import argparse, ctypes, os, re, shutil, socket, subprocess, sys, tempfile, time

ap = argparse.ArgumentParser()
ap.add_argument("--sanguo", required=True)
ap.add_argument("--server", required=True)
ap.add_argument("--bot", required=True)
ap.add_argument("--seed", type=int, default=3, help="the player's and the server's draws")
ap.add_argument("--bot-seed", type=int, default=2)
ap.add_argument("--keep", action="store_true", help="keep the work folder")
args = ap.parse_args()

T0 = time.monotonic()
def log(*a):
    print(f"[{time.monotonic() - T0:6.2f}s]", *a, flush=True)

if "ORCA_DEBUG_LOG" not in os.environ:
    print("orca_road.py: run it under with-orca (ORCA_DEBUG_LOG is not set)", file=sys.stderr)
    sys.exit(1)

# ------------------------------------------------------------------ what Orca said
# One utterance: its text up to the closing quote, then the voice (a dict, or a
# list of them when the voice came with the text), then the next log line.
UTTERANCE = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - SPEECH OUTPUT: '(.*?)'(?: voice=\w+)?\s*(?:\{[^\n]*\}|\[[^\n]*\])?\s*$"
                       r"(?=\n\d\d:\d\d:\d\d\.\d+ - |\n?\Z)", re.M | re.S)

def said():
    try:
        with open(os.environ["ORCA_DEBUG_LOG"], encoding="utf-8", errors="replace") as f:
            text = f.read()
    except FileNotFoundError:
        return []
    return [re.sub(r"\n {10,}", "\n", u) for u in UTTERANCE.findall(text)]

def plain(text):
    """A text as compared: without white space and line breaks."""
    return re.sub(r"[\s\u2029]+", "", text)

# ------------------------------------------------------------------ the players
def free_port():
    s = socket.socket(); s.bind(("127.0.0.1", 0)); p = s.getsockname()[1]; s.close(); return p

work = tempfile.mkdtemp(prefix="sanguo-orca-")
port = free_port()
text_log, speech_log = os.path.join(work, "text.log"), os.path.join(work, "speech.log")
server = subprocess.Popen([args.server, "--port", str(port), "--max-players", "10", "--address", "127.0.0.1",
                           "--data-dir", work, "--seed", str(args.seed)],
                          stdin=subprocess.PIPE, stderr=open(os.path.join(work, "server.log"), "w"))
time.sleep(0.5)
bot = subprocess.Popen([args.bot, "--server", f"127.0.0.1:{port}", "--seed", str(args.bot_seed),
                        "--state-file", os.path.join(work, "bot.state"), "--grace", "1"],
                       stderr=open(os.path.join(work, "bot.log"), "w"))
game = subprocess.Popen([args.sanguo, "--config-dir", os.path.join(work, "player"), "--identity", "orca-road",
                         "--seed", str(args.seed), "--speech-log", speech_log, "--text-log", text_log],
                        env=dict(os.environ, SDL_AUDIODRIVER="dummy"))

def written():
    """Every text written into 显示编辑框 so far: (kind, text) with kind '=' a new text, '+' a line added."""
    try:
        with open(text_log, encoding="utf-8") as f:
            return [(l[0], l[2:].rstrip("\n").replace("\t", "\n")) for l in f if len(l) > 1]
    except FileNotFoundError:
        return []

def own_voice():
    try:
        with open(speech_log, encoding="utf-8") as f:
            return [l.rstrip("\n") for l in f]
    except FileNotFoundError:
        return []

def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "120", *keys], check=False)

def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "100", text], check=False)

def close_window():
    """Asks the window to close as a window manager does (WM_DELETE_WINDOW)."""
    ids = subprocess.run(["xdotool", "search", "--name", "三国Zorv"], capture_output=True, text=True).stdout.split()
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(None)
    protocols, delete = x.XInternAtom(d, b"WM_PROTOCOLS", 0), x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
    for wid in ids:
        ev = ClientMessage(type=33, window=int(wid), message_type=protocols, format=32)
        ev.data[0], ev.data[1] = delete, 0
        x.XSendEvent(d, int(wid), 0, 0, ctypes.byref(ev))
    x.XFlush(d)

# ------------------------------------------------------------------ the road
steps = []           # (title, texts written during it, what Orca said during it)
failures = []

def wait_until(done, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if done():
            return True
        time.sleep(0.1)
    return done()

def step(title, action, written_has=None, orca_has=None, seconds=20, settle=1.5, since=None):
    """Does the action, then waits for a text holding written_has to be written and
    for Orca to say something holding orca_has (since the step began, or since the
    marks given: a text that came while the road waited for it)."""
    w0, s0 = since or (len(written()), len(said()))
    if action:
        action()
    ok = True
    if written_has and not wait_until(lambda: any(written_has in t for _, t in written()[w0:]), seconds):
        failures.append(f"{title}: the game never wrote a text with {written_has!r}")
        ok = False
    if ok and orca_has and not wait_until(lambda: any(orca_has in u for u in said()[s0:]), seconds):
        failures.append(f"{title}: Orca never said {orca_has!r}")
        ok = False
    time.sleep(settle)
    steps.append((title, written()[w0:], said()[s0:]))
    log(("seen: " if ok else "NOT SEEN: ") + title)
    return ok

skill_list_mark = [0]  # the skill list counts when it is said after this utterance

def skill_list_up():
    return any("请选择本回合使用的技能" in u for u in said()[skill_list_mark[0]:])

def next_round():
    skill_list_mark[0] = len(said())

road = [
    ("the welcome box is read", None, None, "欢迎进入三国Zorv！回车后加载游戏", 30),
    ("Enter closes it", lambda: key("Return"), None, "三国Zorv", 20),
    ("Ctrl+N: the nickname box", lambda: (time.sleep(1.0), key("ctrl+n")), None, "请先给自己取一个昵称", 20),
    ("a nickname: the address box", lambda: (type_text("赵云"), key("Return")), None, "请输入服务器IP地址", 20),
    ("the address: connected", lambda: (key("ctrl+a"), type_text(f"127.0.0.1:{port}"), key("Return")),
     "连接服务器成功！", "连接服务器成功！", 20),
    ("F1: the players list", lambda: (time.sleep(1.5), key("F1")), None, "当前战场上共有2位玩家", 20),
    ("Down: the bot", lambda: key("Down"), None, "人机", 10),
    ("Space: the bot's profile", lambda: key("space"), "总共得分", "总共得分", 20),
    ("F3: the record", lambda: key("F3"), "", "", 20),
    ("F4: the news", lambda: (time.sleep(2.2), key("F4")), "", "", 20),
    ("F1 again, Down: the bot", lambda: (time.sleep(2.2), key("F1"), time.sleep(1.0), key("Down")), None, "人机", 20),
    ("Enter: a challenge, accepted", lambda: key("Return"), "开始战斗！", "按回车键出战", 20),
    ("Down, Enter: the dispatch, the skill list", lambda: key("Down", "Return"), "出战！", "请选择本回合使用的技能", 30),
    ("End, Enter: a round chosen with the keys", lambda: (next_round(), key("End", "Return")), "回合结束", "回合结束", 30),
    ("a round chosen by the clock", lambda: (wait_until(skill_list_up, 15), next_round()), "回合结束", "回合结束", 45),
]

try:
    for title, action, w, o, seconds in road:
        if not step(title, action, w, o, seconds):
            break
    else:
        # Rounds with the first skill until the player's only general is lost.
        last_round = (len(written()), len(said()))
        for n in range(30):
            if any("战斗失败" in t or "孤家寡人" in t for _, t in written()):
                break
            if any("敌军大败" in t for _, t in written()):
                failures.append("the player won: no defeat on this road (another --seed)")
                break
            ended = lambda: any(w in t for _, t in written() for w in ("战斗失败", "孤家寡人", "敌军大败"))
            if not wait_until(lambda: skill_list_up() or ended(), 20):
                failures.append("the skill list did not come back")
                break
            if ended():
                continue
            last_round = (len(written()), len(said()))
            step(f"round {n + 3}: Home, Down, Enter", lambda: (next_round(), key("Home", "Down", "Return")), "回合结束",
                 "回合结束", 30, settle=0.5)
        if not failures:
            step("the defeat and game over", None, "战斗失败", "孤家寡人", 30, since=last_round)
            step("the closing question", close_window, None, "确定要退出", 20)
            step("Enter: the game ends", lambda: key("Return"), None, None, 5)
except Exception as e:  # a broken step is a failure, never a silent skip
    failures.append(f"the road broke: {e!r}")

# ------------------------------------------------------------------ the checks
texts, utterances, voice = written(), said(), own_voice()
plain_said = [plain(u) for u in utterances]
at = 0
for kind, text in texts:
    p = plain(text)
    found = next((i for i in range(at, len(plain_said)) if plain_said[i] == p), None)
    if found is not None:
        at = found + 1
    elif not any(plain(v) == p for v in voice):
        failures.append(f"never heard whole, in order: {text!r}")
for p in set(plain(t) for _, t in texts):
    heard, wrote = plain_said.count(p), sum(1 for _, t in texts if plain(t) == p)
    if heard > wrote:
        failures.append(f"heard {heard} times, written {wrote}: {p!r}")
for prompt in ("请先给自己取一个昵称", "请输入服务器IP地址"):
    if sum(prompt in u for u in utterances) != 1:
        failures.append(f"the box's prompt was not spoken exactly once: {prompt!r}")

print("\nWhat 显示编辑框 held, and what Orca said, step by step:")
for title, wrote, heard in steps:
    print(f"\n== {title}")
    for kind, text in wrote:
        print(f"   box {kind} {text!r}")
    for u in heard:
        if len(u.strip()) > 2 or not u.endswith(" "):  # key echoes ("a ", "return ") left out
            print(f"   orca  {u!r}")
print("\nThe game's own voice:", voice)

for p in (game, bot, server):
    if p.poll() is None:
        p.terminate()
for p in (game, bot, server):
    try:
        p.wait(10)
    except subprocess.TimeoutExpired:
        p.kill()
if args.keep:
    print("work folder:", work)
else:
    shutil.rmtree(work, ignore_errors=True)
if failures:
    print("\nFAILED:")
    for f in failures:
        print("  -", f)
    sys.exit(1)
print("\nEvery text heard.")
