#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, then builds and runs every test:
# the normal build, the whole suite under ASan+UBSan, the concurrency and end-to-end tests under TSan.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)
passed=0
# Runs ctest, keeping its count of tests for the closing line (a failure stops the script).
run_ctest() {
  local log
  log=$(mktemp)
  ctest "$@" 2>&1 | tee "$log"
  local count
  count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  passed=$((passed + ${count:-0}))
  rm -f "$log"
}
# Without the desktop host, brellan-widget is the same program; configuring is enough to catch a link
# to a host target outside the host's own condition.
echo "== configuration without the desktop host"
cmake --preset default -B build/no-host -DBRELLAN_BUILD_HOST=OFF -DCMAKE_LINK_LIBRARIES_ONLY_TARGETS=ON >/dev/null
# A machine that only serves its sessions installs brellan-companion alone: it builds without Cairo,
# Pango or GTK.
echo "== brellan-companion alone"
cmake --preset companion -DCMAKE_LINK_LIBRARIES_ONLY_TARGETS=ON >/dev/null
cmake --build --preset companion -j "$jobs" --target brellan-companion
for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  # Suites labelled "external" drive outside programs (the agents' real CLIs, a desktop shell, the
  # package's install); they test our programs against those peers, not our memory safety, so they
  # run once, in the plain build.
  if [ "$preset" = default ]; then
    run_ctest --preset "$preset" -j "$jobs"
  else
    run_ctest --preset "$preset" -j "$jobs" -LE external
  fi
done

echo "== tsan build (concurrency and end-to-end tests)"
cmake --preset tsan -DBRELLAN_BUILD_HOST=ON >/dev/null
cmake --build --preset tsan -j "$jobs" --target brellan_tsan_tests
run_ctest --preset tsan -j "$jobs"

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing"
  ./scripts/fuzz.sh
fi

echo "all: $passed passed, 0 failed"
