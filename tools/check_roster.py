#!/usr/bin/env python3
"""Checks data/roster.txt against the roster's fixed rules while it is edited.

Usage: tools/check_roster.py [data/roster.txt]
Prints every broken rule and a short summary of the figures; exits 1 on errors.
The unit tests (tests/data/roster_test.cpp) check the same rules on the built table.
"""
import collections
import pathlib
import sys

FACTION_ROWS = {1: 99, 2: 69, 3: 63, 4: 100, 5: 20, 6: 6, 7: 28, 8: 16}
WOMEN = {"大乔": 13, "蔡文姬": 14, "貂婵": 15, "小乔": 16, "孙上香": 17, "祝融夫人": 18}
MOVE_VARIANTS = {"关羽": 1, "吕布": 1, "沙摩柯": 2, "朵思大王": 3, "木鹿大王": 3,
                 "蔡文姬": 4, "大乔": 4, "貂婵": 4, "小乔": 4}
NEMESIS_ROWS = 173
# Special skills each owner holds, in his order.
SPECIALS = {
    5: [1], 7: [2], 14: [3], 21: [3], 29: [4], 31: [5], 43: [1], 52: [6], 55: [7], 60: [8],
    61: [9], 70: [10], 72: [11], 84: [12, 1], 100: [13], 101: [13, 14, 15, 31], 104: [16],
    108: [1], 120: [17, 18, 19], 125: [20], 126: [21], 128: [22, 50], 130: [17], 135: [23, 24],
    167: [25], 169: [26], 178: [27], 181: [28], 183: [29], 185: [30], 189: [32], 191: [33],
    196: [33], 203: [34], 204: [28], 207: [35], 210: [11], 216: [36], 218: [37], 222: [38],
    225: [39], 228: [40], 238: [7, 41], 242: [42], 251: [43], 252: [44], 256: [45], 278: [46],
    282: [47], 186: [48], 293: [6], 296: [27], 299: [1], 303: [49], 309: [16], 311: [50],
    319: [51], 324: [38], 328: [38], 337: [52], 338: [53], 341: [52, 54], 344: [53],
    346: [53], 347: [55], 353: [56], 357: [57], 360: [1], 367: [58], 375: [59], 380: [16, 66, 1],
    388: [29], 391: [24, 62, 63, 64, 65], 395: [61], 396: [28], 399: [60],
}
# Requirements of the 36 ordinary skills: maxStamina, knowledge, force, speed, prestige.
SKILL_NEEDS = [
    (0, 0, 0, 0, 0), (0, 0, 75, 0, 0), (0, 0, 0, 0, 0), (80, 0, 0, 0, 0), (0, 0, 0, 0, 0),
    (60, 0, 60, 70, 0), (0, 65, 65, 0, 0), (75, 0, 75, 0, 0), (75, 0, 75, 70, 0),
    (0, 0, 0, 0, 0), (0, 80, 0, 0, 0), (0, 0, 0, 0, 0), (0, 80, 0, 0, 0), (0, 0, 0, 0, 0),
    (0, 80, 0, 0, 0), (0, 60, 0, 0, 0), (0, 85, 0, 0, 0), (0, 70, 0, 0, 0), (0, 95, 0, 0, 0),
    (0, 60, 0, 0, 60), (0, 90, 0, 0, 90), (0, 95, 0, 0, 0), (0, 92, 50, 0, 0),
    (0, 95, 0, 0, 0), (0, 85, 0, 75, 0), (0, 96, 0, 0, 70), (0, 97, 0, 0, 0),
    (0, 0, 0, 0, 0), (0, 0, 70, 0, 0), (0, 0, 0, 0, 0), (0, 0, 80, 0, 0), (0, 0, 0, 0, 0),
    (0, 0, 90, 0, 0), (0, 75, 75, 0, 0), (0, 0, 85, 0, 0), (0, 0, 95, 80, 0),
]
# Requirements of the special skills that have any: maxStamina, knowledge, force, speed, prestige.
SPECIAL_NEEDS = {1: (0, 0, 60, 0, 0), 2: (0, 60, 0, 0, 0), 3: (0, 70, 0, 0, 0), 4: (70, 0, 0, 0, 0),
                 10: (60, 0, 0, 0, 0), 13: (60, 0, 0, 0, 0), 14: (70, 0, 0, 0, 0), 20: (60, 0, 0, 0, 0),
                 33: (60, 0, 0, 0, 0), 36: (70, 0, 70, 70, 0), 47: (80, 0, 0, 0, 0), 49: (70, 0, 0, 0, 0)}
RANGES = {"voice": (1, 18), "grade": (1, 9), "rank": (1, 10), "faction": (1, 8),
          "maxStamina": (40, 100), "knowledge": (24, 100), "force": (25, 100),
          "strategy": (25, 100), "loyalty": (22, 100), "prestige": (10, 100),
          "maxTroops": (30, 100), "speed": (45, 100), "skillCount": (5, 10),
          "moveVariant": (0, 4)}
COLUMNS = ["number", "name", "voice", "grade", "rank", "faction", "nemesis", "maxStamina",
           "knowledge", "force", "strategy", "loyalty", "prestige", "maxTroops", "speed",
           "skillCount", "moveVariant", "specialSkills", "description"]


def allowed(row):
    have = (row["maxStamina"], row["knowledge"], row["force"], row["speed"], row["prestige"])
    return sum(all(n <= h for n, h in zip(need, have)) for need in SKILL_NEEDS)


def main():
    path = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "data/roster.txt")
    errors = []
    rows = []
    for lineno, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        f = line.split("|")
        if len(f) != len(COLUMNS):
            errors.append(f"line {lineno}: {len(f)} fields")
            continue
        row = dict(zip(COLUMNS, f))
        for k in COLUMNS:
            if k not in ("name", "nemesis", "specialSkills", "description"):
                row[k] = int(row[k])
        row["specialSkills"] = [] if row["specialSkills"] == "-" else [int(x) for x in row["specialSkills"].split(",")]
        if row["number"] != len(rows) + 1:
            errors.append(f"line {lineno}: number {row['number']} out of order")
        rows.append(row)
    names = [r["name"] for r in rows]
    index = {n: i + 1 for i, n in enumerate(names)}
    if len(rows) != 401:
        errors.append(f"{len(rows)} rows")
    if len(set(names)) != len(names):
        errors.append("duplicate names")
    descs = collections.Counter(r["description"] for r in rows)
    for d, c in descs.items():
        if c > 1:
            errors.append(f"biography used {c} times: {d}")
    nemeses = 0
    for r in rows:
        n, who = r["number"], r["name"]
        for k, (lo, hi) in RANGES.items():
            if not lo <= r[k] <= hi:
                errors.append(f"{n} {who}: {k} {r[k]} outside {lo}..{hi}")
        if r["maxTroops"] % 5:
            errors.append(f"{n} {who}: maxTroops {r['maxTroops']} not a multiple of 5")
        d = r["description"]
        if not d.endswith("。") or any(c in d for c in ";[]\\\"|"):
            errors.append(f"{n} {who}: biography must end with 。 and hold no ; [ ] \\ \"")
        if len(d) < 12:
            errors.append(f"{n} {who}: biography too short")
        if r["nemesis"] != "-":
            nemeses += 1
            t = index.get(r["nemesis"])
            if t is None:
                errors.append(f"{n} {who}: nemesis {r['nemesis']} not in roster")
            elif t == n or t < 14:
                errors.append(f"{n} {who}: nemesis {r['nemesis']} ({t}) not allowed")
        expect_voice = WOMEN.get(who)
        if expect_voice is not None and r["voice"] != expect_voice:
            errors.append(f"{n} {who}: voice {r['voice']} should be {expect_voice}")
        if expect_voice is None and r["voice"] > 12:
            errors.append(f"{n} {who}: voice {r['voice']} belongs to a woman")
        if r["moveVariant"] != MOVE_VARIANTS.get(who, 0):
            errors.append(f"{n} {who}: moveVariant {r['moveVariant']}")
        if r["specialSkills"] != SPECIALS.get(n, []):
            errors.append(f"{n} {who}: special skills {r['specialSkills']} should be {SPECIALS.get(n, [])}")
        have = (r["maxStamina"], r["knowledge"], r["force"], r["speed"], r["prestige"])
        for s in r["specialSkills"]:
            if not all(n <= h for n, h in zip(SPECIAL_NEEDS.get(s, (0,) * 5), have)):
                errors.append(f"{n} {who}: does not meet the requirements of his special skill {s}")
        if r["skillCount"] > allowed(r):
            errors.append(f"{n} {who}: skillCount {r['skillCount']} above allowed {allowed(r)}")
    if nemeses != NEMESIS_ROWS:
        errors.append(f"{nemeses} rows with a nemesis instead of {NEMESIS_ROWS}")
    factions = collections.Counter(r["faction"] for r in rows)
    for f, want in FACTION_ROWS.items():
        if factions[f] != want:
            errors.append(f"faction {f}: {factions[f]} rows instead of {want}")
    for e in errors:
        print("ERROR", e)
    print(f"{len(rows)} rows, nemesis rows {nemeses}, factions "
          + " ".join(f"{f}:{factions[f]}/{FACTION_ROWS[f]}" for f in FACTION_ROWS))
    for k in ("grade", "rank", "voice", "skillCount"):
        print(k, dict(sorted(collections.Counter(r[k] for r in rows).items())))
    for k, (lo, hi) in RANGES.items():
        vals = [r[k] for r in rows]
        if vals:
            print(f"{k}: min {min(vals)} max {max(vals)} (range {lo}..{hi})")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
