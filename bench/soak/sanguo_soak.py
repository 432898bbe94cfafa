#!/usr/bin/env python3
"""A long busy evening on one battlefield: sanguo-server with --max-players 100
and 98 bots of sanguo-bot challenging each other for M minutes (default 10).

At the end it prints the battles fought, the engagements, the messages relayed,
the relay's latency p50/p99 as the bots measured it, the server's memory at the
start and the end, and checks that nothing was lost:
  - every general is owned by exactly one registered player or is free (the
    server's own "ledger" command, with no fault);
  - each bot's list of generals equals the generals the server gives it;
  - each bot's gold and score equal the server's copy (a bot that lost its
    last general is out of the game, and the server forgets it);
  - no bot was left waiting in a battle that never ended;
  - no connection was cut that should not have been.
The server's side of the truth is its host command "ledger" (registry and
roster owners as the running server holds them), asked after the bots stopped.
Exit status 0 when every check holds, 1 otherwise.

Usage: bench/soak/sanguo_soak.py [--minutes M] [--bots N] [--build DIR] [--seed N] [--keep]
"""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Server:
    def __init__(self, binary, port, data_dir):
        self.log_path = os.path.join(data_dir, "server.log")
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen(
            [binary, "--port", str(port), "--max-players", "100", "--data-dir", data_dir,
             "--address", "127.0.0.1"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log, text=True, encoding="utf-8")
        self.lines = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.cond:
                self.lines.append(line.rstrip("\n"))
                self.cond.notify_all()

    def wait_listening(self, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                if "listening" in f.read():
                    return True
            time.sleep(0.1)
        return False

    def command(self, line, until, timeout=30):
        """Sends a command line; the output lines up to the first one holding `until`."""
        with self.cond:
            start = len(self.lines)
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        deadline = time.time() + timeout
        with self.cond:
            while True:
                for i in range(start, len(self.lines)):
                    if until in self.lines[i]:
                        return self.lines[start:i + 1]
                left = deadline - time.time()
                if left <= 0:
                    raise RuntimeError(f"no answer to {line!r} from the server")
                self.cond.wait(left)

    def quit(self, timeout=60):
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            return self.proc.wait(timeout)
        except Exception:
            self.proc.kill()
            return -1


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--minutes", type=float, default=10)
    ap.add_argument("--bots", type=int, default=98)
    ap.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "..", "build"))
    ap.add_argument("--seed", type=int, default=20261213)
    ap.add_argument("--keep", action="store_true", help="keep the data folder with the logs")
    args = ap.parse_args()

    server_bin = os.path.join(args.build, "src", "app", "sanguo-server")
    bot_bin = os.path.join(args.build, "src", "app", "sanguo-bot")
    for b in (server_bin, bot_bin):
        if not os.access(b, os.X_OK):
            sys.exit(f"{b} is missing: build first")

    data = tempfile.mkdtemp(prefix="sanguo-soak-")
    port = free_port()
    server = Server(server_bin, port, data)
    if not server.wait_listening():
        sys.exit("the server did not start; see " + server.log_path)
    mem_start = rss_kib(server.proc.pid)
    print(f"server pid {server.proc.pid} on port {port}, data {data}, memory at start {mem_start} KiB", flush=True)

    report = os.path.join(data, "report.json")
    bot_log = os.path.join(data, "bots.log")
    started = time.time()
    with open(bot_log, "w") as log:
        bots = subprocess.Popen(
            [bot_bin, "--server", f"127.0.0.1:{port}", "--count", str(args.bots), "--challenge",
             "--minutes", str(args.minutes), "--seed", str(args.seed), "--name", "练",
             "--state-file", os.path.join(data, "bots.state"), "--report", report],
            stderr=log)
        limit = args.minutes * 60 + 240
        mem_peak = mem_start
        while bots.poll() is None and time.time() - started < limit:
            time.sleep(5)
            mem_peak = max(mem_peak, rss_kib(server.proc.pid))
        if bots.poll() is None:
            bots.kill()
            bots.wait()
            print("the bots did not stop in time: killed")
    bots_status = bots.returncode
    elapsed = time.time() - started

    ledger = server.command("ledger", "faults")
    mem_end = rss_kib(server.proc.pid)
    server_status = server.quit()

    failures = []
    try:
        with open(report) as f:
            figures = json.load(f)
    except Exception as e:
        figures = {"bots": [], "relayLatency": {}}
        failures.append(f"no report from the bots: {e}")

    owned = {}
    faults = []
    closing = ""
    for line in ledger:
        f = line.split("\t")
        if f[0] == "player":
            owned[f[2]] = {"gold": int(f[4]), "score": int(f[5]),
                           "generals": sorted(int(x) for x in f[7].split(",") if x) if len(f) > 7 else []}
        elif f[0] == "fault":
            faults.append(line)
        elif f[0] == "ledger":
            closing = line

    bot_list = figures["bots"]
    battles = sum(b["battles"] for b in bot_list)
    lost = sum(b["engagementsLost"] for b in bot_list)
    won = sum(b["engagementsWon"] for b in bot_list)
    relayed = sum(b["relaysReceived"] for b in bot_list)
    cut = sum(b["unexpectedCloses"] for b in bot_list)
    logged_in = sum(1 for b in bot_list if b["loggedIn"])
    ever_in = sum(1 for b in bot_list if b.get("logins", 0) > 0)
    # A bot that lost every general begins a new game; the server may draw it no first general.
    stuck_again = [b["nickname"] for b in bot_list if b.get("newGames", 0) > 0 and not b["loggedIn"]]
    waiting = [b["nickname"] for b in bot_list if b["inBattle"] and not b["closed"]]
    out_of_game = [b["nickname"] for b in bot_list if b["loggedIn"] and not b["generals"]]
    new_games = sum(b.get("newGames", 0) for b in bot_list)
    latency = figures.get("relayLatency", {})

    # A bot that lost its last general leaves the game with "24": the server
    # forgets the player, so only the lack of an army is compared.
    mismatches = []
    for b in bot_list:
        if not b["loggedIn"]:
            continue
        server_copy = owned.get(b["nickname"])
        mine = {"gold": b["gold"], "score": b["score"], "generals": sorted(b["generals"])}
        if not b["generals"]:
            # Out of the game: the server forgets the player (its nickname is free again).
            if server_copy is not None and server_copy["generals"]:
                mismatches.append(f"{b['nickname']}: bot out of generals, server {server_copy}")
            continue
        if server_copy != mine:
            mismatches.append(f"{b['nickname']}: bot {mine} server {server_copy}")

    if bots_status != 0:
        failures.append(f"sanguo-bot ended with status {bots_status}")
    if server_status != 0:
        failures.append(f"sanguo-server ended with status {server_status}")
    if ever_in != args.bots:
        failures.append(f"only {ever_in} of {args.bots} bots logged in")
    if faults:
        failures.append("generals owned by nobody valid: " + "; ".join(faults[:10]))
    if mismatches:
        failures.append(f"{len(mismatches)} bots differ from the server's copy: " + "; ".join(mismatches[:10]))
    if waiting:
        failures.append("bots left waiting in a battle: " + ", ".join(waiting))
    if cut:
        failures.append(f"{cut} connections cut that should not have been")

    print(f"ran {elapsed / 60:.1f} minutes with {args.bots} bots (seed {args.seed})")
    print(f"battles fought:        {battles // 2}")
    print(f"engagements:           {lost} (won {won}, lost {lost} as the bots tell)")
    print(f"messages relayed:      {relayed}")
    print(f"relay latency:         p50 {latency.get('p50Us', 0) / 1000:.2f} ms, p99 {latency.get('p99Us', 0) / 1000:.2f} ms"
          f" over {latency.get('measured', 0)} messages")
    print(f"server memory:         start {mem_start} KiB, peak {mem_peak} KiB, end {mem_end} KiB")
    print(f"server ledger:         {closing.replace(chr(9), ', ')}")
    print(f"games lost and begun again: {new_games}; bots out of generals at the end: {len(out_of_game)}")
    print(f"begun again, no first general drawn by the server: {len(stuck_again)}")
    print(f"bots left waiting:     {len(waiting)}")
    print(f"connections cut:       {cut}")
    print(f"bots equal to server:  {logged_in - len(mismatches)} of {logged_in}")
    if failures:
        print("FAILED:")
        for f in failures:
            print("  " + f)
    else:
        print("PASSED: nothing lost")
    if args.keep or failures:
        print(f"logs kept in {data}")
    else:
        shutil.rmtree(data, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
