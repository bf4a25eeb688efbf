#!/usr/bin/env bash
# Regenerates the figures table of docs/reliability.md: builds the reliability tests in
# build/reliability, runs each on two cores (taskset -c 0,1 where available), runs the fuzzers
# (scripts/fuzz.sh), and writes every "[figure]" line they print into the table between the
# markers, with the command that reproduces it and the time it took.
#   REPORT_CRASH_KILLS  kills of the crash oracle (default: the test's own, 1000)
#   FUZZ_SECONDS        seconds per fuzz target (default 60); REPORT_SKIP_FUZZ=1 keeps the old fuzz rows
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/reliability
doc=docs/reliability.md
tests=(fault_injection resource_errors hostile_files decoder_corpus crash_oracle companion_race dead_lock_holder)
pin=()
command -v taskset >/dev/null && pin=(taskset -c 0,1)

targets=()
for test in "${tests[@]}"; do targets+=("reliability_${test}_test"); done
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]}" >/dev/null

# Seconds since a `date +%s%N` reading, to a tenth.
since() { local ms=$(( ($(date +%s%N) - $1) / 1000000 )); printf '%d.%d' $((ms / 1000)) $((ms % 1000 / 100)); }

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
for test in "${tests[@]}"; do
  binary="$build/tests/reliability/reliability_${test}_test"
  [ -x "$binary" ] || continue
  settings=()
  if [ "$test" = crash_oracle ] && [ -n "${REPORT_CRASH_KILLS:-}" ]; then
    settings=("BRELLAN_CRASH_KILLS=$REPORT_CRASH_KILLS")
  fi
  start=$(date +%s%N)
  status=passed
  output=$(env "${settings[@]}" "${pin[@]}" "$binary" 2>&1) || status=FAILED
  seconds=$(since "$start")
  command="${settings[*]:+${settings[*]} }$binary"
  printf '%s\n' "$output" | sed -n 's/^\[figure\] //p' | while read -r name figures; do
    printf '| `%s` | %s | %s | %s | `%s` |\n' "$name" "$figures" "$status" "$seconds" "$command"
  done >>"$rows"
  # Not through a pipe: grep -q stops at the first match, and a long output's writer then dies of SIGPIPE,
  # which pipefail would take for "no figure".
  if ! grep -q '^\[figure\]' <<<"$output"; then
    printf '| `%s` | (no figures) | %s | %s | `%s` |\n' "$test" "$status" "$seconds" "$command" >>"$rows"
  fi
done

if [ "${REPORT_SKIP_FUZZ:-0}" != 1 ]; then
  start=$(date +%s%N)
  status=passed
  "${pin[@]}" ./scripts/fuzz.sh >/dev/null 2>&1 || status=FAILED
  seconds=$(since "$start")
  while read -r target figures; do
    printf '| `fuzz.%s` | %s | %s | %s | `FUZZ_SECONDS=%s scripts/fuzz.sh` |\n' "$target" "$figures" "$status" "$seconds" \
      "${FUZZ_SECONDS:-60}" >>"$rows"
  done <build/fuzz/results.txt
else
  grep '^| `fuzz\.' "$doc" >>"$rows" || true
fi

python3 - "$doc" "$rows" "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(nproc)" <<'PY'
import sys
doc, rows, when, cores = sys.argv[1:]
text = open(doc).read()
begin, end = "<!-- figures:begin -->", "<!-- figures:end -->"
head, rest = text.split(begin)
_, tail = rest.split(end)
table = (f"\nMeasured {when} by `scripts/reliability-report.sh` on a {cores}-core machine, each run pinned to two cores.\n\n"
         "| Figure | Values | Result | Seconds | Command |\n|---|---|---|---|---|\n" + open(rows).read())
open(doc, "w").write(head + begin + table + end + tail)
PY
echo "updated $doc"
