#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds the widget and opens it on the desktop.
# Until the companion app has written a snapshot, the widget shows the gallery preview (sample sessions).
# Without a display it renders the preview to PNG files instead and says where they are.
# Arguments are passed on to `brellan-widget run` (for example --family large --corner bottom-right).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target brellan-widget
program=./build/default/host/brellan-widget

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  out=build/default/preview
  mkdir -p "$out"
  for family in small medium large extraLarge; do
    for scheme in light dark; do
      "$program" render --preview --family "$family" --scheme "$scheme" --out "$out/$family-$scheme.png"
    done
  done
  echo "No display here, so the widget's preview was rendered instead: $(pwd)/$out/*.png"
  exit 0
fi

# The program's own answer says whether the companion app has written a snapshot: without one the
# timeline holds the empty snapshot (no sessions, saved in the distant past).
preview=()
if "$program" snapshot | grep -q '"savedAt":-63114076800\(\.0\)\?,"sessions":\[\]'; then
  preview=(--preview)
  echo "No snapshot from the companion app yet: showing the widget with sample sessions." >&2
fi
exec "$program" run "${preview[@]}" "$@"
