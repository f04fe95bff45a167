#!/usr/bin/env bash
# Renders the windows to PNG files under build/screenshots, under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/screenshots
mkdir -p "$out"
tool=build/dev/tests/ui/hp_screenshots
if [ ! -x "$tool" ]; then
  echo "screenshots: no screenshot tool built yet"
  exit 0
fi
xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" "$tool" "$out"
echo "screenshots: written to $out"
