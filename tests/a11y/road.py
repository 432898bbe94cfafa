#!/usr/bin/python3
"""road.py --sanguo PATH --server PATH

Run under with-a11y. The road of a new player as a screen reader receives it:
sanguo starts, its welcome box is on the accessibility bus, the window exposes
显示编辑框 and 选择列表框 by name, a new game against a real sanguo-server on a
free loopback port reaches "连接服务器成功！" in 显示编辑框 with the focus
there (focus and text events as Orca gets them), and the generals list
exposes its items. Every wait has a time limit; exit status 0 only when every
step was seen.
"""
import argparse, os, shutil, socket, subprocess, sys, tempfile, time

try:
    import pyatspi
    from gi.repository import GLib
except ImportError as e:  # never a silent skip
    print(f"road.py: the AT-SPI Python bindings are missing ({e}); run scripts/install-deps develop", file=sys.stderr)
    sys.exit(1)

ap = argparse.ArgumentParser()
ap.add_argument("--sanguo", required=True)
ap.add_argument("--server", required=True)
args = ap.parse_args()

T0 = time.monotonic()
def log(*a):
    print(f"[{time.monotonic() - T0:5.2f}s]", *a, flush=True)

def free_port():
    s = socket.socket(); s.bind(("127.0.0.1", 0)); p = s.getsockname()[1]; s.close(); return p

def text_of(a):
    try:
        t = a.queryText(); return t.getText(0, t.characterCount)
    except Exception:
        return None

def walk(a, depth=0):
    if a is None: return
    yield a, depth
    for i in range(a.childCount):
        c = a.getChildAtIndex(i)
        if c is not None: yield from walk(c, depth + 1)

def find_app():
    return next((a for a in pyatspi.Registry.getDesktop(0) if a and a.name == "sanguo"), None)

def dump():
    app = find_app()
    if app is None:
        print("(sanguo is not on the accessibility bus)"); return
    for a, d in walk(app):
        print("  " * d + f"{a.getRoleName()} name={a.name!r} text={text_of(a)!r}")

def named(role, name):
    app = find_app()
    if app is None: return None
    return next((a for a, _ in walk(app) if a.getRoleName() == role and a.name == name), None)

def anywhere(fragment):
    app = find_app()
    if app is None: return None
    return next((a for a, _ in walk(app) if fragment in (a.name or "") or fragment in (text_of(a) or "")), None)

def focused(a):
    return a is not None and a.getState().contains(pyatspi.STATE_FOCUSED)

events = []
def on_event(e):
    try:
        s = e.source
        events.append((e.type, s.getRoleName(), s.name, text_of(s), e.detail1))
    except Exception:
        pass

work = tempfile.mkdtemp(prefix="sanguo-a11y-")
port = free_port()
server = subprocess.Popen([args.server, "--port", str(port), "--max-players", "10", "--address", "127.0.0.1",
                           "--data-dir", work], stdin=subprocess.PIPE, stderr=subprocess.DEVNULL)
pyatspi.Registry.registerEventListener(on_event, "focus:", "object:state-changed:focused",
    "object:text-changed", "object:selection-changed", "object:active-descendant-changed")
speech_log = os.path.join(work, "speech.log")
game = subprocess.Popen([args.sanguo, "--config-dir", os.path.join(work, "player"), "--identity", "a11y-road",
                         "--speech-log", speech_log])

def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=False)

def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=False)

TEXT_BOX, LIST_BOX = "显示编辑框", "选择列表框"
ROLE_TEXT = ("terminal", "text", "paragraph", "document text", "entry")

def text_box():
    for role in ROLE_TEXT:
        a = named(role, TEXT_BOX)
        if a is not None: return a
    return None

def welcome_active():
    # Enter reaches the welcome box only once its window is the active one.
    app = find_app()
    if app is None: return False
    return any(top is not None and top.getState().contains(pyatspi.STATE_ACTIVE)
               and any("欢迎进入三国Zorv" in (a.name or "") or "欢迎进入三国Zorv" in (text_of(a) or "")
                       for a, _ in walk(top))
               for top in (app.getChildAtIndex(i) for i in range(app.childCount)))

def list_box():
    return named("list", LIST_BOX)

def connected_spoken():
    # Orca speaks a text that arrives in the focused box: a focus event on it,
    # or a change of its text while it holds the focus.
    box = text_box()
    if not focused(box) or "连接服务器成功！" not in (text_of(box) or ""): return False
    return any(name == TEXT_BOX and ("focus" in t or "text-changed" in t) and "连接服务器成功！" in (now or "")
               for t, role, name, now, _ in events)

def nickname_box_read():
    # The prompt is on the bus, and the field that takes the focus carries it as its name.
    return any(("focus" in t or "state-changed:focused" in t) and "请先给自己取一个昵称" in (name or "")
               for t, role, name, now, _ in events)

def general_walked_to():
    lst = list_box()
    if lst is None or not focused(lst): return False
    chosen = [lst.getChildAtIndex(i) for i in range(1, lst.childCount)
              if lst.getChildAtIndex(i).getState().contains(pyatspi.STATE_SELECTED)]
    if not chosen: return False
    told = any(t.startswith(("focus", "object:state-changed:focused", "object:active-descendant-changed",
                             "object:selection-changed")) and (name == chosen[0].name or name == LIST_BOX)
               for t, role, name, now, _ in events)
    return told

def generals_listed():
    lst = list_box()
    return lst is not None and lst.childCount >= 2 and all(lst.getChildAtIndex(i).name for i in range(lst.childCount))

# (what must be seen, its time limit in seconds, what the player does as the step begins)
steps = [
    ("the welcome box is on the bus", 20, lambda: anywhere("欢迎进入三国Zorv！回车后加载游戏") is not None, None),
    ("the window exposes 显示编辑框 and 选择列表框", 10,
     lambda: text_box() is not None and list_box() is not None, None),
    ("the welcome box is the active window", 20, welcome_active, None),
    ("the welcome box is closed and the window is ready", 20,
     lambda: anywhere("欢迎进入三国Zorv") is None, lambda: key("Return")),
    ("Ctrl+N asks for a nickname; the focused field is named by the prompt", 15, nickname_box_read,
     lambda: (time.sleep(0.5), key("ctrl+n"))),
    ("the address box opens", 15, lambda: anywhere("请输入服务器IP地址") is not None,
     lambda: (type_text("Ada1"), key("Return"))),
    ("连接服务器成功！ in the focused 显示编辑框", 20, connected_spoken,
     lambda: (time.sleep(0.5), key("ctrl+a"), type_text(f"127.0.0.1:{port}"), key("Return"))),
    ("the generals list exposes its items", 15, generals_listed, None),
    ("Tab and Down walk the list: a general is selected and the screen reader is told", 15, general_walked_to,
     lambda: (key("Tab"), time.sleep(0.3), key("Home"), key("Down"))),
]

state = {"i": 0, "since": time.monotonic(), "failed": None, "acted": False}

def tick():
    i = state["i"]
    if i >= len(steps):
        pyatspi.Registry.stop(); return False
    title, limit, done, action = steps[i]
    if not state["acted"]:
        state["acted"] = True
        state["since"] = time.monotonic()
        if action: action()
        return True
    try:
        ok = done()
    except Exception as e:
        ok = False
        log("  (query failed:", e, ")")
    if ok:
        log("seen:", title)
        state["i"] += 1; state["acted"] = False
    elif time.monotonic() - state["since"] > limit:
        state["failed"] = f"not seen within {limit} s: {title}"
        pyatspi.Registry.stop(); return False
    return True

GLib.timeout_add(150, tick)
GLib.timeout_add(120 * 1000, lambda: (state.update(failed=state["failed"] or "the road took too long"),
                                       pyatspi.Registry.stop()))
pyatspi.Registry.start()

failed = state["failed"]
if failed:
    log("FAILED:", failed)
    dump()
    log("events seen:")
    for e in events[-40:]: print("   ", e)
else:
    box_events = [e for e in events if e[2] == TEXT_BOX]
    log(f"{len(box_events)} focus and text events on 显示编辑框; the last: {box_events[-1] if box_events else None}")

game.terminate()
try: game.wait(10)
except subprocess.TimeoutExpired: game.kill()
server.terminate()
try: server.wait(10)
except subprocess.TimeoutExpired: server.kill()
shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failed else 0)
