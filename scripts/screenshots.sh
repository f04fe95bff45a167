#!/usr/bin/env bash
# Renders the windows to PNG files under build/screenshots: the desktop windows under Xvfb, then the
# in-game overlay's windows as a game receives them (off-screen, no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/screenshots
mkdir -p "$out"
tool=build/dev/tests/ui/hp_screenshots
overlay_tool=build/dev/tests/ui/hp_overlay_screenshots
if [ ! -x "$tool" ] || [ ! -x "$overlay_tool" ]; then
  echo "screenshots: no screenshot tool built yet"
  exit 0
fi
xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" "$tool" "$out"
"$overlay_tool" "$out"
echo "screenshots: written to $out"
