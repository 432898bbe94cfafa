#!/usr/bin/env python3
"""Hostile clients against the real sanguo-server on loopback.

Each attack starts its own server on a free loopback port (a fresh data folder),
attacks it for a bounded time while two honest players fight on it, and prints
the figures. Not a test: the figures depend on the machine.

  sanguo_attack.py SERVER hash-flood      [--seconds S] [--messages M]
                                                          M (500) "21"+"01" in one write, again and again
  sanguo_attack.py SERVER wrong-passwords [--seconds S]   16 connections sending wrong passwords in "22"
  sanguo_attack.py SERVER guessing        [--seconds S]   one address guessing one nickname's password
  sanguo_attack.py SERVER abandoned       [--count N]     logins with 60 KB identities, closed at once
  sanguo_attack.py SERVER idle            [--count N]     connections that never log in
  sanguo_attack.py SERVER relay-flood                     an opponent floods a player who does not read
  sanguo_attack.py SERVER fd-limit                        twice as many connections as descriptors

SERVER is build/bin/sanguo-server.
"""

import argparse
import multiprocessing
import os
import random
import resource
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

TITLE = "三国Zorv".encode("gbk").rjust(10)
VERSION = b"(V1.32".rjust(10)
GREETING_WITH_OFFER = b"01FR1"


def gbk(text):
    return text.encode("gbk")


def s10(data):
    return data.rjust(10)


def n6(value):
    return str(value).rjust(6).encode()


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Server:
    def __init__(self, path, options=(), prefix=()):
        self.dir = tempfile.mkdtemp(prefix="sanguo-attack-")
        self.port = free_port()
        self.log_path = os.path.join(self.dir, "server.log")
        self.log_file = open(self.log_path, "wb")
        self.proc = subprocess.Popen(
            [*prefix, path, "--port", str(self.port), "--max-players", "100", "--data-dir", self.dir, *options],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=self.log_file)
        for _ in range(200):
            if b"listening on port" in open(self.log_path, "rb").read():
                return
            time.sleep(0.02)
        raise SystemExit("the server did not start")

    def rss_kib(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def log(self):
        return open(self.log_path, "rb").read().decode("utf-8", "replace")

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log_file.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        return self.proc.returncode


class Client:
    def __init__(self, port, source="127.0.0.1", expect_greeting=True):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10, source_address=(source, 0))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""
        self.greeted = False
        if expect_greeting:
            self.expect(b"01")

    def send(self, message):
        self.sock.sendall(struct.pack(">I", len(message)) + message)

    def send_many(self, messages):
        self.sock.sendall(b"".join(struct.pack(">I", len(m)) + m for m in messages))

    def receive(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            if not self.greeted:
                # The server's greeting is the bare "01" followed by its offer of frames, which
                # these clients take: every later message comes in a frame.
                if len(self.buffer) >= len(GREETING_WITH_OFFER):
                    if not self.buffer.startswith(GREETING_WITH_OFFER):
                        raise RuntimeError(f"expected the greeting with the frame offer, got {self.buffer[:20]!r}")
                    self.buffer = self.buffer[len(GREETING_WITH_OFFER):]
                    self.greeted = True
                    return b"01"
            elif len(self.buffer) >= 4:
                n = struct.unpack(">I", self.buffer[:4])[0]
                if len(self.buffer) >= 4 + n:
                    m = self.buffer[4:4 + n]
                    self.buffer = self.buffer[4 + n:]
                    return m
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.sock.settimeout(left)
            try:
                data = self.sock.recv(65536)
            except (socket.timeout, ConnectionError):
                return None
            if not data:
                return None
            self.buffer += data

    def expect(self, prefix, timeout=10.0):
        m = self.receive(timeout)
        if m is None or not m.startswith(prefix):
            raise RuntimeError(f"expected {prefix!r}, got {m!r}")
        return m

    def close(self):
        self.sock.close()


def login(client, kind=b"01", disk=None):
    disk = disk if disk is not None else f"disk-{random.getrandbits(64):x}".encode()
    client.send(b"01" + kind + TITLE + VERSION + disk)
    return int(client.expect(b"1704")[4:])


def new_player(port, nickname, source="127.0.0.1"):
    c = Client(port, source)
    number = login(c)
    c.send(b"15" + gbk(nickname))
    c.expect(b"1703")
    return c, number


class Fight:
    """Two honest players in a battle, relaying "19" back and forth; every hop is timed."""

    def __init__(self, port, tag="F"):
        self.a, self.na = new_player(port, tag + "a")
        self.b, self.nb = new_player(port, tag + "b")
        self.a.send(b"16" + gbk(tag + "b"))
        self.b.expect(b"16")
        self.b.send(b"18" + gbk(tag + "a"))
        self.b.expect(b"1705")
        self.a.expect(b"1705")
        self.ab = b"19" + n6(self.na) + n6(self.nb) + b"07" + b"1  1100"
        self.ba = b"19" + n6(self.nb) + n6(self.na) + b"07" + b"1  2 95"

    def run(self, seconds, pause=0.0):
        """Hop latencies in ms over the time; pause between round trips (0: as fast as possible)."""
        hops = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for sender, receiver, message in ((self.a, self.b, self.ab), (self.b, self.a, self.ba)):
                t = time.perf_counter()
                sender.send(message)
                if receiver.receive(15) is None:
                    raise RuntimeError("a relay was lost")
                hops.append((time.perf_counter() - t) * 1000)
            if pause:
                time.sleep(pause)
        return hops


def percentile(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(len(v) * p / 100))] if v else float("nan")


def report_hops(label, hops, seconds):
    print(f"  {label}: {len(hops)} hops, {len(hops) / 2 / seconds:.0f} round trips/s, "
          f"p50 {percentile(hops, 50):.2f} ms, p99 {percentile(hops, 99):.2f} ms, max {max(hops):.2f} ms")


def in_background(target, *args):
    p = multiprocessing.Process(target=target, args=args, daemon=True)
    p.start()
    return p


# ---------------------------------------------------------------- item 1: hashing

def hash_flooder(port, seconds, messages, counter):
    end = time.monotonic() + seconds
    k = 0
    while time.monotonic() < end:
        k += 1
        try:
            c, n = new_player(port, f"hf{os.getpid() % 1000}_{k}")
            c.send_many([b"21" + n6(n) + b"01" + b"pw%04d" % i for i in range(messages)])
            while time.monotonic() < end:
                m = c.receive(max(0.01, end - time.monotonic()))
                if m is None:
                    break
                with counter.get_lock():
                    counter.value += 1
            c.close()
        except (RuntimeError, OSError):
            time.sleep(0.05)


def wrong_guesser(port, seconds, nicknames, counter):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            c = Client(port)
            n = login(c, b"02", b"")
            c.send(b"22" + s10(gbk(random.choice(nicknames))) + s10(b"wrong%d" % random.randrange(1000)) + n6(n))
            if c.receive(10) is not None:
                with counter.get_lock():
                    counter.value += 1
            c.close()
        except (RuntimeError, OSError):
            time.sleep(0.05)


def owners(port, count, password=b"secret1"):
    """Players with a password who then leave; their nicknames."""
    names = []
    for k in range(count):
        name = f"own{k}"
        c, n = new_player(port, name)
        c.send(b"21" + n6(n) + b"01" + password)
        c.expect(gbk("11密码设置成功！"))
        c.close()
        names.append(name)
    time.sleep(0.2)
    return names


def attack_hashing(args, which):
    server = Server(args.server)
    try:
        fight = Fight(server.port)
        quiet = args.seconds / 3
        base = fight.run(quiet, 0.005)
        counter = multiprocessing.Value("i", 0)
        if which == "hash-flood":
            print(f"attack: one connection at a time writes {args.messages} \"21\"+\"01\" in one go, "
                  f"for {args.seconds:.0f} s")
            attacker = in_background(hash_flooder, server.port, args.seconds + 1, args.messages, counter)
        else:
            names = owners(server.port, 16)
            print(f"attack: 16 connections send wrong passwords in \"22\" (16 nicknames) for {args.seconds:.0f} s")
            attacker = [in_background(wrong_guesser, server.port, args.seconds + 1, names, counter) for _ in range(16)]
        time.sleep(0.5)
        under = fight.run(args.seconds - 0.5, 0.005)
        for p in attacker if isinstance(attacker, list) else [attacker]:
            p.join(5)
        log = server.log()
        report_hops("two fighters, no attack", base, quiet)
        report_hops("two fighters, under attack", under, args.seconds - 0.5)
        print(f"  answers the attacker received: {counter.value}; wrong passwords checked (server log): "
              f"{log.count('wrong password for')}; connections cut for flooding while waiting: "
              f"{log.count('while its password was checked')}")
        print(f"  target: p99 under attack below 20 ms -> {'met' if percentile(under, 99) < 20 else 'NOT met'}")
    finally:
        server.stop()


# ---------------------------------------------------------------- item 3: abandoned logins

def abandoner(port, count, identity_bytes):
    for k in range(count):
        c = Client(port)
        login(c, b"01", b"%x-" % random.getrandbits(64) + b"x" * identity_bytes)
        c.close()


def login_cost_ms(port, count=200):
    """Median time from "01" to its "1704" (the server's part of a login; connecting is not timed)."""
    times = []
    for _ in range(count):
        c = Client(port)
        start = time.perf_counter()
        login(c)
        times.append((time.perf_counter() - start) * 1000)
        c.close()
    return percentile(times, 50)


def attack_abandoned(args):
    count = args.count or 5000
    server = Server(args.server)
    try:
        empty_cost = login_cost_ms(server.port)
        time.sleep(0.5)
        before = server.rss_kib()
        print(f"attack: {count} logins with 60 KB identities, each closed at once (4 connections at a time)")
        start = time.monotonic()
        workers = [in_background(abandoner, server.port, count // 4, 60000) for _ in range(4)]
        for w in workers:
            w.join()
        took = time.monotonic() - start
        time.sleep(1)
        after = server.rss_kib()
        c = Client(server.port)
        number = login(c)
        c.close()
        loaded_cost = login_cost_ms(server.port)
        print(f"  {count} abandoned logins in {took:.1f} s")
        print(f"  server memory: {before / 1024:.1f} MiB before, {after / 1024:.1f} MiB after "
              f"(grew {(after - before) / 1024:.1f} MiB; target below 10)")
        print(f"  the next newcomer's number: {number} (target below 100)")
        print(f"  a login (median, \"01\" to \"1704\"): {empty_cost:.2f} ms on the empty server, {loaded_cost:.2f} ms after the attack")
    finally:
        server.stop()


# ---------------------------------------------------------------- item 4: idle connections

def closed_by_server(sock):
    sock.setblocking(False)
    try:
        while True:
            data = sock.recv(65536)
            if not data:
                return True
    except BlockingIOError:
        return False
    except OSError:
        return True


def attack_idle(args):
    count = args.count or 2000
    limit = 5
    server = Server(args.server, ["--login-timeout", str(limit)])
    try:
        fight = Fight(server.port)
        seconds = 3
        base = fight.run(seconds)
        print(f"attack: {count} connections that never log in (server started with --login-timeout {limit}, "
              f"--max-players 100)")
        idle = []
        start = time.monotonic()
        for _ in range(count):
            idle.append(socket.create_connection(("127.0.0.1", server.port), timeout=10))
        opened = time.monotonic() - start
        time.sleep(0.3)
        still = sum(not closed_by_server(s) for s in idle)
        during = fight.run(seconds)
        time.sleep(max(0.0, start + opened + limit + 2 - time.monotonic()))
        left = sum(not closed_by_server(s) for s in idle)
        after = fight.run(seconds)
        for s in idle:
            s.close()
        print(f"  {count} opened in {opened:.1f} s; still open right after: {still} "
              f"(the oldest make room beyond 4 x 100 without a login)")
        print(f"  still open {limit + 2} s after the last was opened: {left}")
        report_hops("two fighters before", base, seconds)
        report_hops("two fighters with the idle connections", during, seconds)
        report_hops("two fighters after the limit", after, seconds)
    finally:
        server.stop()


# ---------------------------------------------------------------- item 6: a relay flood

def attack_relay_flood(args):
    server = Server(args.server)
    try:
        flooder, nf = new_player(server.port, "Flood")
        victim, nv = new_player(server.port, "Victim")
        flooder.send(b"16Victim")
        victim.expect(b"16")
        victim.send(b"18Flood")
        victim.expect(b"1705")
        flooder.expect(b"1705")
        big = b"19" + n6(nf) + n6(nv) + b"04" + b"x" * 60000
        total = 125 * (len(big) + 4)
        print(f"attack: the opponent writes {total / 1e6:.1f} MB of relays as fast as he can; "
              f"the victim reads nothing meanwhile")
        start = time.monotonic()
        sent = 0
        try:
            for _ in range(125):
                flooder.send(big)
                sent += len(big) + 4
        except OSError:
            pass
        cut = flooder.receive(5) is None
        took = time.monotonic() - start
        time.sleep(0.5)
        victim.send(b"14list")
        relayed = 0
        answer = None
        while True:
            m = victim.receive(5)
            if m is None or not m.startswith(b"19"):
                answer = m
                break
            relayed += len(m) + 4
        log = server.log()
        fine_lines = [line for line in log.splitlines() if "desertion fine" in line]
        print(f"  the flooder wrote {sent / 1e6:.1f} MB and was {'cut' if cut else 'NOT cut'} after {took:.2f} s")
        print(f"  the victim still served: {answer is not None} (got {relayed / 1e6:.2f} MB of relays, "
              f"then the answer {answer!r})")
        print(f"  server log: {[l.split('] ')[-1] for l in log.splitlines() if 'connection cut' in l]}")
        print(f"  fined: {[l.split('] ')[-1] for l in fine_lines]}")
    finally:
        server.stop()


# ---------------------------------------------------------------- item 2: guessing

def attack_guessing(args):
    server = Server(args.server)
    try:
        names = owners(server.port, 1)
        print(f"attack: 8 connections at a time from 127.0.0.1 guess {names[0]}'s password for {args.seconds:.0f} s")
        counter = multiprocessing.Value("i", 0)
        start = time.monotonic()
        attackers = [in_background(wrong_guesser, server.port, args.seconds, names, counter) for _ in range(8)]
        time.sleep(args.seconds / 2)
        owner = Client(server.port, "127.0.0.2")
        n = login(owner, b"02", b"")
        t = time.perf_counter()
        owner.send(b"22" + s10(gbk(names[0])) + s10(b"secret1") + n6(n))
        reply = owner.receive(10) or b""
        owner_ms = (time.perf_counter() - t) * 1000
        for a in attackers:
            a.join(args.seconds + 10)
        took = time.monotonic() - start
        log = server.log()
        checked = log.count("wrong password for " + names[0])
        unchecked = log.count("too many wrong passwords for " + names[0])
        print(f"  {counter.value} guesses answered in {took:.1f} s; checked: {checked}, refused unchecked: {unchecked}")
        print(f"  checked guesses a second after the first 5: {(checked - 5) / took:.2f} (target at most 1)")
        print(f"  the owner from 127.0.0.2 meanwhile: {reply[:4]!r} in {owner_ms:.1f} ms")
    finally:
        server.stop()


# ---------------------------------------------------------------- item 5: out of file descriptors

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def attack_fd_limit(args):
    limit = 128
    server = Server(args.server, ["--backup-ticks", "2"], ["prlimit", f"--nofile={limit}:{limit}"])
    try:
        player, _ = new_player(server.port, "Keeper")
        print(f"attack: the server runs with at most {limit} file descriptors; {2 * limit} connections are opened")
        held = []
        for _ in range(2 * limit):
            try:
                s = socket.create_connection(("127.0.0.1", server.port), timeout=2)
                held.append(s)
            except OSError:
                break
        time.sleep(0.5)
        before = cpu_seconds(server.proc.pid)
        time.sleep(3)
        busy = (cpu_seconds(server.proc.pid) - before) / 3
        for s in held:
            s.close()
        time.sleep(1.5)
        t = time.perf_counter()
        newcomer = Client(server.port)
        login(newcomer)
        joined = (time.perf_counter() - t) * 1000
        log = server.log()
        print(f"  server CPU while at the limit: {busy * 100:.0f} % of a core")
        print(f"  'cannot accept' logged {log.count('cannot accept connections')} time(s), "
              f"'accepting connections again' {log.count('accepting connections again')} time(s)")
        print(f"  a newcomer after the crowd left: logged in within {joined:.1f} ms")
        print(f"  backups written meanwhile: {log.count('backup written')}, failed: {log.count('could not be written')}")
    finally:
        status = server.stop()
        print(f"  exit status on SIGTERM: {status}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("server")
    parser.add_argument("attack", choices=["hash-flood", "wrong-passwords", "guessing", "abandoned", "idle",
                                           "relay-flood", "fd-limit"])
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--count", type=int, default=0)
    parser.add_argument("--messages", type=int, default=500, help="hash-flood: messages in one write")
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if args.attack in ("hash-flood", "wrong-passwords"):
        attack_hashing(args, args.attack)
    else:
        globals()["attack_" + args.attack.replace("-", "_")](args)


if __name__ == "__main__":
    main()
