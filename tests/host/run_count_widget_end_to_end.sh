#!/usr/bin/env bash
# Runs the count widget's end-to-end test on a private X server (Xvfb) and a private session bus.
# Exits 77 (skipped) only when a tool the test needs is missing, and says which.
set -euo pipefail
program=${1:?usage: run_count_widget_end_to_end.sh PATH-TO-count_widget_program}
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIP: $1" >&2; exit 77; }
for tool in Xvfb dbus-run-session python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (apt-get install xvfb dbus python3)"
done
# No accessibility bus is needed here.
export NO_AT_BRIDGE=1 GDK_BACKEND=x11
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
dbus-run-session -- python3 "$here/count_widget_end_to_end.py" "$program"
