#!/usr/bin/env bash
# Starts the launcher from the dev build; without a display it runs under Xvfb and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build/dev/src/halvenport

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting the launcher under Xvfb (virtual display :${XVFB_DISPLAY:-99})."
  exec xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" "$exe" "$@"
fi
exec "$exe" "$@"
