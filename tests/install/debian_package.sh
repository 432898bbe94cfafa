#!/usr/bin/env bash
# cpack makes the Debian package: it installs under /usr every program, the
# game's files, the desktop's files, the man pages, the copyright and the
# service unit (and the game page when the build made one), and depends on the libraries the programs link (found by
# dpkg-shlibdeps). Arguments: the build tree, the game's version.
set -u
build=$1
version=$2
failed=0
fail() { echo "FAIL: $*"; failed=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/log" 2>&1; then
  cat "$work/log"
  exit 1
fi
deb=$(ls "$work"/sanguo-zorv_"$version"*_amd64.deb "$work"/sanguo-zorv_"$version"*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no sanguo-zorv_$version package in: $(ls "$work")"; exit 1; }
dpkg-deb -c "$deb" >"$work/contents"
for path in ./usr/bin/sanguo ./usr/bin/sanguo-server ./usr/bin/sanguo-tty ./usr/bin/sanguo-bot ./usr/bin/sanguo-sim \
  ./usr/share/sanguo/sounds/ ./usr/share/sanguo/music/title.mp3 ./usr/share/sanguo/游戏操作说明.html \
  ./usr/share/applications/org.sanguozorv.sanguo.desktop ./usr/share/metainfo/org.sanguozorv.sanguo.metainfo.xml \
  ./usr/share/icons/hicolor/256x256/apps/org.sanguozorv.sanguo.png ./usr/share/man/man6/sanguo-server.6 \
  ./usr/share/doc/sanguo-zorv/copyright ./usr/lib/systemd/system/sanguo-server.service; do
  grep -q -F " $path" "$work/contents" || fail "the package lacks $path"
done
# the game page, when the build made one
if [ -f "$build/share/sanguo/web/index.html" ]; then
  for path in ./usr/share/sanguo/web/index.html ./usr/share/sanguo/web/sanguo.wasm ./usr/share/sanguo/web/sounds/; do
    grep -q -F " $path" "$work/contents" || fail "the package lacks $path"
  done
fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6widgets6 libqt6websockets6 libsdl2-mixer libsodium libspeechd2 libmpg123-0 qt6-qpa-plugins; do
  grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q '^./postinst$' || fail "the package has no postinst"
dpkg-deb -x "$deb" "$work/root"
grep -q -x 'ExecStart=/usr/bin/sanguo-server .*' "$work/root/usr/lib/systemd/system/sanguo-server.service" ||
  fail "the packaged unit does not start /usr/bin/sanguo-server"

if [ "$failed" -eq 0 ]; then
  echo "$(basename "$deb"): $(grep -c . "$work/contents") entries; Depends: $depends"
  grep -E ' \./usr/(bin/|lib/systemd/)' "$work/contents" | awk '{ print $NF }'
fi
exit "$failed"
