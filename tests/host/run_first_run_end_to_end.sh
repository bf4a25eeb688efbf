#!/usr/bin/env bash
# Runs the first-run end-to-end cases (first_run_end_to_end.py) on a private X server and a private
# session bus, as run_end_to_end.sh does. Exits 77 (skipped) only when a tool the cases need is
# missing, and says which.
set -euo pipefail
widget=${1:?usage: run_first_run_end_to_end.sh BRELLAN-WIDGET BRELLAN-COMPANION BUILD-DIR}
companion=${2:?}
build=${3:?}
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIP: $1" >&2; exit 77; }
for tool in Xvfb xdotool dbus-run-session desktop-file-validate systemd-analyze cmake; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (./scripts/install-deps.sh installs it)"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "the AT-SPI bus launcher is not installed (apt-get install at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi; from gi.repository import Gio' 2>/dev/null ||
  skip "Debian's python3 cannot import pyatspi and Gio (apt-get install python3-pyatspi python3-gi)"

unset NO_AT_BRIDGE GTK_MODULES
export GDK_BACKEND=x11
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
dbus-run-session -- /usr/bin/python3 "$here/first_run_end_to_end.py" "$widget" "$companion" "$build"
