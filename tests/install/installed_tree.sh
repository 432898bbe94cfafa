#!/usr/bin/env bash
# What `cmake --install` put into the stage: every program (telling the game's
# version), the sounds and music, the help page, the desktop entry, the icons,
# the metainfo, a man page per program naming every option of its --help, the
# licence and copyright, the service unit; and the desktop's, AppStream's and
# systemd's own checkers pass them; the game page when the build made one.
# Arguments: the stage, the game's version, with-page or without-page.
set -u
stage=$1
version=$2
page=${3:-without-page}
id=org.sanguozorv.sanguo
failed=0
fail() { echo "FAIL: $*"; failed=1; }
need() { [ -s "$stage/$1" ] || fail "missing or empty: $1"; }

# PNG width and height from the IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

programs=(sanguo sanguo-server sanguo-tty sanguo-bot sanguo-sim)
for p in "${programs[@]}"; do
  if [ ! -x "$stage/bin/$p" ]; then fail "no program bin/$p"; continue; fi
  said=$(QT_QPA_PLATFORM=offscreen "$stage/bin/$p" --version 2>&1)
  [ "$said" = "$p $version" ] || fail "bin/$p --version said: $said"
  need "share/man/man6/$p.6"
  # every option the program's usage names is described in its man page
  man=$(sed 's/\\-/-/g' "$stage/share/man/man6/$p.6")
  for option in $(QT_QPA_PLATFORM=offscreen "$stage/bin/$p" --help 2>&1 | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$man" || fail "man page of $p does not describe $option"
  done
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$stage/share/man/man6/$p.6" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page of $p: $warnings"
done
[ -z "$(ls "$stage/bin" | grep -v -x -e sanguo -e sanguo-server -e sanguo-tty -e sanguo-bot -e sanguo-sim)" ] ||
  fail "bin holds more than the programs: $(ls "$stage/bin")"

data=share/sanguo
[ "$(ls "$stage/$data/sounds" | grep -c '\.wav$')" -gt 400 ] || fail "the sounds are not in $data/sounds"
for piece in title sanguo battle gameover; do need "$data/music/$piece.mp3"; done
need "$data/游戏操作说明.html"
if [ "$page" = with-page ]; then
  for f in index.html page.js clock-worker.js sanguo.js sanguo.wasm 网页版说明.html 游戏操作说明.html music/title.mp3; do
    need "$data/web/$f"
  done
  [ "$(ls "$stage/$data/web/sounds" | grep -c '\.ogg$')" -gt 400 ] || fail "the page's sounds are not in $data/web/sounds"
fi

need "share/applications/$id.desktop"
need "share/metainfo/$id.metainfo.xml"
need "share/icons/hicolor/scalable/apps/$id.svg"
for size in 16 22 24 32 48 64 128 256; do
  icon=share/icons/hicolor/${size}x${size}/apps/$id.png
  need "$icon"
  [ ! -s "$stage/$icon" ] || [ "$(png_size "$stage/$icon")" = "${size}x${size}" ] || fail "$icon is $(png_size "$stage/$icon")"
done
grep -q -x "Icon=$id" "$stage/share/applications/$id.desktop" || fail "the desktop entry names another icon"
grep -q "<release version=\"$version\"" "$stage/share/metainfo/$id.metainfo.xml" || fail "the metainfo names another version"

need share/doc/sanguo-zorv/LICENSE
need share/doc/sanguo-zorv/copyright
grep -q 'Copyright (c) 2026 the 三国Zorv developers' "$stage/share/doc/sanguo-zorv/LICENSE" || fail "LICENSE lacks the copyright line"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$stage/share/doc/sanguo-zorv/copyright" || fail "copyright is not in the Debian format"

unit=lib/systemd/system/sanguo-server.service
need "$unit"
grep -q -x "ExecStart=$stage/bin/sanguo-server .*" "$stage/$unit" || fail "the unit does not start the installed server"

if ! out=$(desktop-file-validate "$stage/share/applications/$id.desktop" 2>&1) || [ -n "$out" ]; then
  fail "desktop-file-validate: $out"
fi
if ! out=$(appstreamcli validate --no-net "$stage/share/metainfo/$id.metainfo.xml" 2>&1) ||
  grep -q '^[EWIP]: ' <<<"$out"; then
  fail "appstreamcli validate: $out"
fi
# systemd-analyze runs `man` for the unit's Documentation= and checks ExecStart's program.
if ! out=$(MANPATH="$stage/share/man" systemd-analyze verify "$stage/$unit" 2>&1) || [ -n "$out" ]; then
  fail "systemd-analyze verify: $out"
fi

[ "$failed" -eq 0 ] && echo "the stage holds every file, and the checkers pass them"
exit "$failed"
