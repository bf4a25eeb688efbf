#!/usr/bin/env bash
# Installs every build, test and run dependency from Debian 12 packages.
# Does nothing when everything is already there; uses sudo when not root.
# With --bench it also installs what only the benchmarks need: Debian's Chromium, the peer that a cold
# render is measured against.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsimdjson-dev libcli11-dev libyaml-cpp-dev libsqlite3-dev
  libcairo2-dev libpng-dev zlib1g-dev libpango1.0-dev libharfbuzz-dev libfreetype-dev libfontconfig-dev
  libicu-dev fonts-dejavu-core
  fonts-noto-color-emoji fonts-noto-cjk
  gettext
  libgtk-3-dev libgtk-layer-shell-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool x11-utils dbus dbus-x11 at-spi2-core python3 python3-pyatspi python3-gi gir1.2-atspi-2.0
  woff2 help2man
  desktop-file-utils lintian dpkg-dev file fakeroot
  gnome-shell xwayland gjs
  openssh-server openssh-client
)
if [ "${1:-}" = "--bench" ]; then packages+=(chromium); fi

# Test-only tools and the pinned agent CLIs, outside the tree (quick when they are there).
"$(dirname "$0")/install-agents.sh"

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
# openssh-server is here for the remote tests, which start an sshd of their own on 127.0.0.1: installed
# by this script, alone, it is not started or enabled as the machine's own service (no listener on
# port 22).
others=()
new_sshd=no
for p in "${missing[@]}"; do
  if [ "$p" = openssh-server ] && [ ! -e /usr/sbin/policy-rc.d ]; then new_sshd=yes; else others+=("$p"); fi
done
if [ ${#others[@]} -gt 0 ]; then
  $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${others[@]}" >/dev/null
fi
if [ "$new_sshd" = yes ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
  $sudo chmod 755 /usr/sbin/policy-rc.d
  status=0
  $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends openssh-server >/dev/null || status=$?
  $sudo rm -f /usr/sbin/policy-rc.d
  if command -v systemctl >/dev/null; then $sudo systemctl disable ssh.service >/dev/null 2>&1 || true; fi
  [ "$status" -eq 0 ] || exit "$status"
fi
