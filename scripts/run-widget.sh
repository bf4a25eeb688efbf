#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds the widget and opens it on the desktop.
# brellan-companion runs in the background beside it and ends when the widget ends: it follows your
# Copilot CLI folder ($COPILOT_HOME, else ~/.copilot), also one made later, and the widget shows your own
# sessions ("No active sessions" while there are none). Until a snapshot exists, the widget shows the
# gallery preview (sample sessions); the program itself decides that (run --preview-until-snapshot).
# Without a display it renders the preview to PNG files instead and says where they are.
# Arguments are passed on to `brellan-widget run` (for example --family large --corner bottom-right).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target brellan-widget brellan-companion
program=./build/default/host/brellan-widget
companion=./build/default/companion/brellan-companion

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

copilot_home=${COPILOT_HOME:-$HOME/.copilot}
# The first snapshot is written before the widget starts, so it opens on your sessions; the companion
# then follows them, and waits for the Copilot folder when there is none yet. A companion already
# running for the same shared folder (its user unit, say) keeps the job, and this one ends at once.
"$companion" once --copilot-home "$copilot_home" || true
"$companion" run --copilot-home "$copilot_home" &
companion_pid=$!
trap 'kill "$companion_pid" 2>/dev/null; wait "$companion_pid" 2>/dev/null || true' EXIT
echo "Following your coding agents' sessions, Copilot's in $copilot_home (brellan-companion, pid $companion_pid)." >&2

# Not exec'd: the companion is ended when the widget ends.
status=0
"$program" run --preview-until-snapshot "$@" || status=$?
exit "$status"
