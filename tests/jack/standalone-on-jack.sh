#!/usr/bin/env bash
# The standalone app on a JACK server of the test's own (the dummy driver, so no sound card):
# with no device chosen before, it must join the server as "Korvane", connect to the system
# ports and pass a click through with its echo. Runs under scripts/with-xvfb; skipped where
# jackd is missing.
set -euo pipefail
app=$1 probe=$2
command -v jackd >/dev/null || { echo "jackd is not installed"; exit 77; }

server=korvane-test-$$
home=$(mktemp -d)
jack="" korvane=""
cleanup() {
  [ -z "$korvane" ] || kill "$korvane" 2>/dev/null || true
  [ -z "$jack" ] || kill "$jack" 2>/dev/null || true
  wait || true
  rm -rf "$home"
}
trap cleanup EXIT

jackd --no-realtime --name "$server" -d dummy -r 48000 -p 256 -C 2 -P 2 >"$home/jackd.log" 2>&1 &
jack=$!
jack_wait --server "$server" --wait --timeout 60 >/dev/null || { cat "$home/jackd.log"; exit 1; }

# The input unmuted, as the user does in the settings; no device chosen.
mkdir -p "$home/.config"
cat >"$home/.config/Korvane.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
HOME=$home JACK_DEFAULT_SERVER=$server "$app" >"$home/app.log" 2>&1 &
korvane=$!
"$probe" "$server" Korvane || { cat "$home/app.log"; exit 1; }
