#!/usr/bin/env bash
# Loads a preset of the VST3 in Debian's Ardour, headless. Skipped (77) where Ardour's Lua
# interpreter is not installed.
set -euo pipefail
libs=/usr/lib/ardour7
if ! command -v ardour7-lua >/dev/null || [ ! -x "$libs/ardour-vst3-scanner" ]; then
  echo "Ardour 7 and its Lua interpreter are not installed"
  exit 77
fi
bundle=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME/.vst3"
ln -s "$bundle" "$HOME/.vst3/Korvane.vst3"
# Ardour lists only the VST3 bundles its scanner has indexed.
LD_LIBRARY_PATH=$libs "$libs/ardour-vst3-scanner" -q -f "$HOME/.vst3/Korvane.vst3"
# The fault guarded against is a load that never returns; a healthy run takes seconds.
KORVANE_SESSION=$work/session timeout 300 ardour7-lua "$here/ardour-preset-load.lua"
