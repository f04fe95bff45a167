#!/bin/sh
# Runs inside `dbus-run-session`: starts gnome-keyring's Secret Service on that private bus with
# an unlocked login keyring (unless the first argument is "bare"), prints the bus address once
# the service answers, and stops the provider when standard input closes. The provider's own
# output goes to standard error with ours, so a provider that dies leaves its last words there;
# its pid is kept in provider.pid in the working folder.
#
# Manual use: dbus-run-session --config-file=private-session-bus.conf -- ./secret-service-session.sh
set -eu

keyring=""
if [ "${1:-provider}" != bare ]; then
  printf '%s' "${HP_TEST_KEYRING_PASSWORD:-halvenport-test}" |
    gnome-keyring-daemon --foreground --unlock --components=secrets 1>&2 &
  keyring=$!
  echo "$keyring" >provider.pid
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$keyring" 2>/dev/null; then
      echo "secret-service-session: gnome-keyring-daemon did not come up" >&2
      exit 1
    fi
    sleep 0.05
  done
fi

echo "$DBUS_SESSION_BUS_ADDRESS"
cat >/dev/null || true
if [ -n "$keyring" ]; then
  kill "$keyring" 2>/dev/null || true
  status=0
  wait "$keyring" 2>/dev/null || status=$?
  # 143 is our own SIGTERM; anything else means the provider ended by itself while in use.
  if [ "$status" -ne 0 ] && [ "$status" -ne 143 ]; then
    echo "secret-service-session: gnome-keyring-daemon ended with status $status before the session did" >&2
  fi
fi
