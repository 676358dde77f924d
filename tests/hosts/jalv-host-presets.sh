#!/usr/bin/env bash
# The LV2 plug-in in Debian's jalv (console) on a JACK server of the test's own (the dummy
# driver): jalv lists the factory presets of the bundle, loads two of them A, B, A, and its
# controls show each preset's values as the plug-in's own preset table has them; a control set
# by hand shows too, and the next preset load replaces it. Skipped (77) where jalv or jackd is
# missing.
set -euo pipefail
export LC_ALL=C
artefacts=$(realpath "$1") generator=$(realpath "$2")
for tool in jalv jackd jack_wait sordi; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
bundle=$artefacts/LV2/Korvane.lv2
plugin=urn:norve-audio:korvane

work=$(mktemp -d)
server=korvane-jalv-$$
jack="" jalv_pid=""
# jalv leaves when its input ends, then the server, each in turn: a server that goes down in
# disorder keeps its place in JACK's table of servers, which holds only a few.
cleanup() {
  if [ -n "$jalv_pid" ]; then
    exec {to_jalv}>&-
    timeout 60 tail --pid="$jalv_pid" -f /dev/null || kill "$jalv_pid" 2>/dev/null || true
  fi
  [ -z "$jack" ] || kill "$jack" 2>/dev/null || true
  wait || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  { echo "FAIL: $*"; echo "--- jalv's stderr"; cat "$work/jalv.err" || true; } >&2
  exit 1
}

jackd --no-realtime --name "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack=$!
# A server that cannot start says so at once; one that starts is given a minute.
for ((tries = 0; ; tries++)); do
  [ "$(jack_wait --server "$server" --check 2>/dev/null)" = running ] && break
  kill -0 "$jack" 2>/dev/null && ((tries < 600)) || { cat "$work/jackd.log"; exit 1; }
  sleep 0.1
done

# jalv joins this server or fails; it never starts one of its own.
export HOME=$work LV2_PATH=$artefacts/LV2 JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1
# jalv's prompt ends no line, so its output must not wait in a buffer.
coproc JALV { exec stdbuf -o0 jalv "$plugin" 2>"$work/jalv.err"; }
jalv_pid=$JALV_PID
exec {from_jalv}<&"${JALV[0]}" {to_jalv}>&"${JALV[1]}"
# Only the copies stay open, so that closing $to_jalv is jalv's end of input.
coproc_in=${JALV[0]} coproc_out=${JALV[1]}
exec {coproc_in}<&- {coproc_out}>&-

# What jalv printed up to its next "> " prompt, in $reply. Each wait is bounded by a minute so a
# loaded machine passes and a jalv that hangs or dies fails.
await_prompt() {
  local deadline=$((SECONDS + 60)) c
  reply=""
  while [[ $reply != *"> " ]]; do
    ((SECONDS < deadline)) || fail "no prompt from jalv within a minute; it printed: $reply"
    IFS= read -r -N 1 -t $((deadline - SECONDS + 1)) -u "$from_jalv" c || fail "jalv ended or stalled; it printed: $reply"
    reply+=$c
  done
  reply=${reply%> }
}
send() {
  printf '%s\n' "$1" >&"$to_jalv"
  await_prompt
}
# "symbol<TAB>value", one a line, sorted, in $got, from a reply to `controls`.
controls() {
  send controls
  got=$(sed -n 's/^\([A-Za-z0-9_]*\) = \(.*\)$/\1\t\2/p' <<<"$reply" | sort)
}
# The plug-in's own values for a factory preset, as "symbol<TAB>value"; the bypass is the host's
# enable port in LV2, not one of its controls.
expected_values() {
  "$generator" --values "$1" | awk -F'\t' '$1 != "bypass" { print $1 "\t" $4 }' | sort
}
# Polled until they match, since a host may hand values to the plug-in asynchronously; a
# relative 1e-4 allows for the round trip through the normalised value and for six printed
# digits.
expect_controls() {
  local what=$1 want=$2 deadline=$((SECONDS + 60)) diff
  while :; do
    controls
    diff=$(join -t $'\t' -a 1 -a 2 -e MISSING -o 0,1.2,2.2 <(printf '%s\n' "$want") <(printf '%s\n' "$got") |
      awk -F'\t' 'function abs(x) { return x < 0 ? -x : x }
        $2 == "MISSING" || $3 == "MISSING" || abs($3 - $2) > 1e-4 * (abs($2) > 1 ? abs($2) : 1) {
          print "  " $1 ": expected " $2 ", jalv shows " $3 }')
    [ -n "$diff" ] || { echo "$what: $(wc -l <<<"$got") controls as expected"; return; }
    ((SECONDS < deadline)) || fail "$what:"$'\n'"$diff"
    sleep 0.1
  done
}

await_prompt
send presets
listed=$(sed -n 's/^\(urn:[^ ]*\) (.*)$/\1/p' <<<"$reply" | sort)
shipped=$(sordi "$bundle/presets.ttl" |
  awk '$2 == "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>" && $3 == "<http://lv2plug.in/ns/ext/presets#Preset>" {
    gsub(/[<>]/, "", $1); print $1 }' | sort)
[ -n "$shipped" ] || fail "the bundle declares no presets"
[ "$listed" = "$shipped" ] || fail "jalv lists other presets than the bundle has:"$'\n'"$(diff <(echo "$shipped") <(echo "$listed"))"
echo "jalv lists the $(wc -l <<<"$listed") factory presets"

uri_of() {
  local uri
  uri=$(sed -n "s/^\(urn:[^ ]*\) ($1)\$/\1/p" <<<"$reply")
  [ -n "$uri" ] || fail "jalv does not list \"$1\""
  echo "$uri"
}
A="Vocal Halo" B="Dub Spiral"
uri_a=$(uri_of "$A")
uri_b=$(uri_of "$B")
want_a=$(expected_values "$A")
want_b=$(expected_values "$B")
# Otherwise loading B after A would prove nothing.
[ "$want_a" != "$want_b" ] || fail "\"$A\" and \"$B\" have the same values"

send "preset $uri_a"
expect_controls "$A" "$want_a"
send "preset $uri_b"
expect_controls "$B" "$want_b"
# A value no factory preset of the two has, so the next load must visibly replace it.
send "feedback = 7.25"
expect_controls "$B with feedback 7.25" "$(awk -F'\t' -v OFS='\t' '$1 == "feedback" { $2 = 7.25 } 1' <<<"$want_b")"
send "preset $uri_a"
expect_controls "$A again" "$want_a"
