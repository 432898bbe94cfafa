#!/bin/sh
# dangling.sh SRC: clang reads every source of the two cores and refuses a
# reference or view that outlives what it refers to (-Wdangling: a
# std::string_view of a temporary std::string, say), which gcc lets through.
set -u
src=$1
command -v clang++ >/dev/null || { echo "clang++ is missing: run scripts/install-deps develop"; exit 2; }
find "$src/ports" "$src/data" "$src/protocol" "$src/server" "$src/client" "$src/battle" "$src/audio" \
     "$src/records" "$src/bot" -name '*.cpp' -print0 |
  xargs -0 -n 8 -P "$(nproc)" clang++ -std=c++20 -fsyntax-only -Werror=dangling -Wno-unknown-warning-option -I "$src"
