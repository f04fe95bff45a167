#!/usr/bin/env bash
# Installs every Debian package the build, the tests and `make run` need; with --fuzz also what
# `make fuzz` needs.
# Idempotent: installs only what is missing, and refreshes the package lists only then.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache lld pkg-config git clang-format python3
  # UI
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-declarative-private-dev qt6-svg-dev
  qt6-image-formats-plugins qt6-qpa-plugins libqt6svg6
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtquick-shapes qml6-module-qttest qml6-module-qtquick-dialogs
  # the built-in file and folder dialogs list files with it
  qml6-module-qt-labs-folderlistmodel
  # Qt's own texts (the built-in dialogs' buttons) in the interface's language
  qt6-translations-l10n
  libgl-dev fonts-dejavu-core fontconfig
  # runtime, network, crypto, data
  libboost1.81-dev libcurl4-openssl-dev libssl-dev openssl libspdlog-dev libfmt-dev
  nlohmann-json3-dev libzstd-dev libnice-dev libglib2.0-dev libdbus-1-dev
  # tests, benchmarks and the headless display
  libgtest-dev libgmock-dev libbenchmark-dev dbus dbus-bin gnome-keyring xvfb xauth
  libnotify-bin xdg-utils procps zstd desktop-file-utils
  # the TURN relay the friend-session tests start on 127.0.0.1 (its system service stays off)
  coturn
)
# the fuzzer `make fuzz` runs the fuzz targets under
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(afl++)
fi

# One query for every package: a second `make run` with everything installed should cost nothing here.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed["${name%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# Packages must not start system services here (coturn would listen on every interface): a policy
# script that denies every start is put in place for the install, unless the system has its own.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  own_policy=1
fi
status=0
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" || status=$?
if [ "$own_policy" -eq 1 ]; then $SUDO rm -f "$policy"; fi
# A relay installed here stays off at the next boot as well; one installed before is left alone.
if [[ " ${missing[*]} " == *" coturn "* ]] && [ -d /run/systemd/system ] && command -v systemctl >/dev/null; then
  $SUDO systemctl disable --now coturn >/dev/null 2>&1 || true
fi
exit "$status"
