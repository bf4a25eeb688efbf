#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds the widget and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target brellan-widget
exec ./build/default/host/brellan-widget snapshot --preview
