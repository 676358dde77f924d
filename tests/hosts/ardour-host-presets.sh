#!/usr/bin/env bash
# Factory presets from Ardour's own preset list, and a session reload, for one plug-in format
# (VST3 or LV2), in Debian's Ardour, headless. Skipped (77) where Ardour's Lua interpreter is
# not installed.
set -euo pipefail
format=$1 artefacts=$(realpath "$2") generator=$(realpath "$3")
libs=/usr/lib/ardour7
if ! command -v ardour7-lua >/dev/null || [ ! -x "$libs/ardour-vst3-scanner" ]; then
  echo "Ardour 7 and its Lua interpreter are not installed"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME/.vst3/presets/NORVE AUDIO" "$HOME/.lv2" "$work/expected"
case $format in
  VST3)
    ln -s "$artefacts/VST3/Korvane.vst3" "$HOME/.vst3/Korvane.vst3"
    # Where hosts look for the presets that come with the plug-in, as the package installs them.
    ln -s "$artefacts/VST3/presets/NORVE AUDIO/Korvane" "$HOME/.vst3/presets/NORVE AUDIO/Korvane"
    # Ardour lists only the VST3 bundles its scanner has indexed.
    LD_LIBRARY_PATH=$libs "$libs/ardour-vst3-scanner" -q -f "$HOME/.vst3/Korvane.vst3" ;;
  LV2) export LV2_PATH=$artefacts/LV2 ;;
  *) echo "no such format: $format"; exit 2 ;;
esac
for preset in "Dub Spiral" "Vocal Slap"; do
  "$generator" --values "$preset" >"$work/expected/$preset.tsv"
done
# The fault guarded against includes a load that never returns; a healthy run takes seconds.
export KORVANE_FORMAT=$format KORVANE_SESSION=$work/session KORVANE_EXPECTED=$work/expected
KORVANE_STEP=presets timeout 300 ardour7-lua "$here/ardour-host-presets.lua"
KORVANE_STEP=reload timeout 300 ardour7-lua "$here/ardour-host-presets.lua"
