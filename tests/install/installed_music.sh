#!/usr/bin/env bash
# The installed sanguo-tty plays its title music from the installation's own
# files: a copy of the stage in a folder of its own, far from the source and
# build trees, renders the music through SDL's disk audio driver and opens the
# help page of its own data folder; without its sound files the same copy says
# so and plays on in silence. Arguments: the stage, the source tree, the build tree.
set -u
stage=$1
source=$2
build=$3
failed=0
fail() { echo "FAIL: $*"; failed=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$stage" "$work/game"
tty=$work/game/bin/sanguo-tty

# No path to the source tree's or the build tree's game files is in the program.
for place in "$source/assets" "$build/share"; do
  ! grep -q -a -F "$place" "$tty" || fail "sanguo-tty holds the path $place"
done

# Asks for the help page, plays for a second and a half, then quits; the
# samples it played land in $1. Without a desktop the page is only named.
play() {
  printf 'menu 操作说明\nsleep 1500\nquit\n' |
    env -u DISPLAY -u WAYLAND_DISPLAY \
      HOME="$work/home" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$1" QT_QPA_PLATFORM=offscreen \
      timeout 30 "$tty" --config-dir "$work/config" >"$work/out" 2>"$work/err"
}
# The loudest 16-bit sample of a file, and how many samples it holds.
loudest() { od -An -td2 -v -w2 "$1" | awk '{ a = $1 < 0 ? -$1 : $1; if (a > m) m = a } END { printf "%d %d", m, NR }'; }

play "$work/music.raw"
status=$?
[ "$status" -eq 0 ] || fail "sanguo-tty exited with $status: $(cat "$work/err")"
grep -q '♫ title' "$work/out" || fail "sanguo-tty did not open the title music: $(head -c 600 "$work/out")"
read -r peak count < <(loudest "$work/music.raw")
[ "$count" -gt 44100 ] || fail "only $count samples were played"
[ "$peak" -gt 1000 ] || fail "the title music is silent (loudest sample $peak of $count)"
! grep -q '找不到声音文件' "$work/err" || fail "sanguo-tty found no sound files: $(cat "$work/err")"
grep -q -F "【打开】$work/game/share/sanguo/游戏操作说明.html" "$work/out" ||
  fail "sanguo-tty did not open its own help page: $(grep '【打开】' "$work/out")"

rm -rf "$work/game/share/sanguo/sounds" "$work/game/share/sanguo/music"
play "$work/silence.raw"
status=$?
[ "$status" -eq 0 ] || fail "without its files sanguo-tty exited with $status"
grep -q "找不到声音文件（找过：$work/game/share/sanguo/sounds" "$work/err" ||
  fail "without its files sanguo-tty did not say so: $(cat "$work/err")"
read -r peak count < <(loudest "$work/silence.raw")
[ "$peak" -eq 0 ] || fail "without its files sanguo-tty still played sound (loudest sample $peak)"

[ "$failed" -eq 0 ] && echo "the staged sanguo-tty played its title music and opened its help page from its own files"
exit "$failed"
