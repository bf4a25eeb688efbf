#!/usr/bin/env bash
# Runs the end-to-end test of `brellan-widget run` on a private X server (Xvfb) and a private session
# bus (dbus-run-session), where GTK's accessibility bridge and the AT-SPI bus launcher meet pyatspi.
# Exits 77 (skipped) only when a tool the test needs is missing, and says which.
set -euo pipefail
program=${1:?usage: run_end_to_end.sh PATH-TO-brellan-widget [STEP...]}
shift
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIP: $1" >&2; exit 77; }
for tool in Xvfb xdotool dbus-run-session; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (apt-get install xvfb xdotool dbus)"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "the AT-SPI bus launcher is not installed (apt-get install at-spi2-core)"
# Debian's own interpreter: python3-pyatspi is installed for it, not for any other python3 on the PATH.
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "Debian's python3 cannot import pyatspi (apt-get install python3-pyatspi)"

# GTK must load its AT-SPI bridge: nothing may switch it off or load other modules.
unset NO_AT_BRIDGE GTK_MODULES
export GDK_BACKEND=x11
# A runtime folder of its own: the AT-SPI bus launcher puts its socket there (else in ~/.cache/at-spi,
# where a second run at the same time, or one that just ended, takes it away from this one).
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
dbus-run-session -- /usr/bin/python3 "$here/end_to_end.py" "$program" "$@"
