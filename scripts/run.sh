#!/usr/bin/env bash
# Starts the fake backend on a free loopback port and the launcher in the side-by-side profile "demo",
# configured to talk to that backend; stops the backend when the launcher exits. Without a display the
# launcher runs under Xvfb and says so. HOME and the XDG directories lie under the demo directory. With
# FIRST_RUN=1 the launcher starts neither set up nor signed in, so it opens its setup wizard.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build/dev/src/halvenport
backend=build/dev/tests/support/halvenport-fake-backend
# The demo game's executable: the SDK's example game, which shows what the launcher tells a game.
demo_game=build/dev/sdk/orvek-sdk/orvek-example-game
# Lanterns' executable: the overlay viewer, which shows the in-game overlay over a plain scene.
demo_viewer=build/dev/tests/support/halvenport-overlay-viewer
demo_dir="$PWD/build/demo"

mkdir -p "$demo_dir"
rm -f "$demo_dir/backend.port" "$demo_dir/config.json" "$demo_dir/ca.pem" "$demo_dir/art.base"
# A fresh configuration each time, written by the backend: the fake world lives in memory and starts
# over with it, and the launcher starts set up and signed in to the demo account.
first_run=()
[ "${FIRST_RUN:-}" = 1 ] && first_run=(--first-run)
(umask 077 && exec "$backend" --port-file "$demo_dir/backend.port" --demo-config "$demo_dir/config.json" \
  "${first_run[@]}" --demo-game "$demo_game" --demo-viewer "$demo_viewer" --tls --ca-file "$demo_dir/ca.pem" \
  --art-base-file "$demo_dir/art.base" --keep-publications "$demo_dir/published" >"$demo_dir/backend.log" 2>&1) &
backend_pid=$!
stop_backend() {
  kill "$backend_pid" 2>/dev/null || true
  wait "$backend_pid" 2>/dev/null || true
}
trap stop_backend EXIT
trap 'exit 130' INT TERM

# Publishing the demo games takes a few seconds the first time; later runs serve what it published.
for _ in $(seq 1200); do
  [ -s "$demo_dir/backend.port" ] && break
  if ! kill -0 "$backend_pid" 2>/dev/null; then
    echo "run: the fake backend did not start:" >&2
    cat "$demo_dir/backend.log" >&2
    exit 1
  fi
  sleep 0.05
done
port="$(cat "$demo_dir/backend.port")"
base="http://127.0.0.1:$port"

echo "run: fake backend at $base (accounts demo/demo1234 and amiga/amiga1234), log in $demo_dir/backend.log"
export HALVENPORT_PROFILE=demo
# The demo session never goes near the desktop's real keyring.
export HALVENPORT_DISABLE_VAULT=1
export HALVENPORT_CONFIG_PATH="$demo_dir/config.json"
# The store's art comes from the backend's https listener, under a CA it made at start; development
# builds trust it through this variable.
export HALVENPORT_DEV_CA_FILE="$demo_dir/ca.pem"
# Trailer stills come from the backend too, never from the video service's host.
HALVENPORT_DEV_TRAILER_STILL_BASE="$(cat "$demo_dir/art.base")"
export HALVENPORT_DEV_TRAILER_STILL_BASE

# Every file the demo writes stays under the demo directory: HOME and the XDG directories lie there,
# so settings, desktop entries, the wizard's copy of the launcher and the installed games never reach
# the user's own. With FIRST_RUN=1 the home starts empty each time.
demo_home="$demo_dir/home"
if [ "${FIRST_RUN:-}" = 1 ]; then
  demo_home="$demo_dir/first-run-home"
  rm -rf "$demo_home"
fi
mkdir -p "$demo_home/Desktop"
# The display's cookie stays where the real home keeps it.
if [ -n "${DISPLAY:-}" ] && [ -z "${XAUTHORITY:-}" ] && [ -n "${HOME:-}" ] && [ -f "$HOME/.Xauthority" ]; then
  export XAUTHORITY="$HOME/.Xauthority"
fi
export HOME="$demo_home"
export XDG_DATA_HOME="$demo_home/.local/share" XDG_CONFIG_HOME="$demo_home/.config"
export XDG_CACHE_HOME="$demo_home/.cache" XDG_STATE_HOME="$demo_home/.local/state"
export XDG_BIN_HOME="$demo_home/.local/bin"
if [ "${FIRST_RUN:-}" = 1 ]; then
  echo "run: first run: the setup wizard installs into $demo_home"
else
  echo "run: the demo's home is $demo_home"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting the launcher under Xvfb (virtual display :${XVFB_DISPLAY:-99})."
  xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" "$exe" "$@"
else
  "$exe" "$@"
fi
