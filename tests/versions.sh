#!/usr/bin/env bash
# Every program answers --version with its name and the game's version, and
# exits 0. Arguments: the version, then the programs.
set -u
version=$1
shift
failed=0
for program in "$@"; do
  name=$(basename "$program")
  said=$(QT_QPA_PLATFORM=offscreen "$program" --version 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || [ "$said" != "$name $version" ]; then
    echo "$name --version: status $status, said: $said (expected: $name $version)"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "every program tells version $version"
exit "$failed"
