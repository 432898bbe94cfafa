#!/bin/sh
# player_core.sh PLAYER_CORE SERVER_CORE
# The player's core calls nothing of libsodium, so a player's build for another
# platform needs none; the server's core does, which shows the check sees a call.
set -u
calls=' U (crypto_|sodium_|randombytes_)'
nm "$1" >/dev/null && nm "$2" >/dev/null || exit 2
if nm "$1" | grep -E "$calls"; then
  echo "the player's core calls libsodium (above)"
  exit 1
fi
if ! nm "$2" | grep -qE "$calls"; then
  echo "no call into libsodium found in the server's core either: the check sees nothing"
  exit 1
fi
echo "the player's core needs no libsodium"
