#!/usr/bin/python3
"""The GNOME Shell indicator's costs, under a real headless GNOME Shell (tests/gnome/gnome_shell_test.py
--bench does the measuring): the delay from a snapshot replaced to the indicator's new text, inside the
shell's own clock; the shell's memory and wake-ups while nothing changes, with the extension enabled and
without it; and the main-loop timers the extension's own code adds (none: the feed drives it).

Usage: bench/gnome_shell_bench.py BUILD_FOLDER [ROUNDS] [QUIET_SECONDS]
"""

import json
import os
import subprocess
import sys

BUDGET_MS = 20.0


def main():
    build = sys.argv[1]
    rounds = sys.argv[2] if len(sys.argv) > 2 else "30"
    quiet = sys.argv[3] if len(sys.argv) > 3 else "10"
    here = os.path.dirname(os.path.abspath(__file__))
    driver = os.path.join(here, "..", "tests", "gnome", "gnome_shell_test.py")
    run = subprocess.run(["/usr/bin/python3", driver, "--program", os.path.join(build, "host", "brellan-widget"),
                          "--extension", os.path.join(build, "gnome-shell", "brellan@brellan.dev"), "--bench",
                          "--rounds", rounds, "--quiet", quiet], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True)
    if run.returncode == 77:
        print("skipped: " + run.stderr.strip().splitlines()[-1])
        return 0
    if run.returncode != 0:
        sys.stderr.write(run.stderr[-4000:])
        return run.returncode
    figures = json.loads(run.stdout.strip().splitlines()[-1])
    delays = sorted(figures["delays_ms"])
    print("snapshot replaced -> indicator text changed, %d rounds: median %.1f ms (min %.1f, max %.1f); "
          "median / %.0f ms budget = %.2f"
          % (len(delays), figures["median_ms"], delays[0], delays[-1], BUDGET_MS, figures["median_ms"] / BUDGET_MS))
    added = figures["pss_kb_with"] - figures["pss_kb_without"]
    print("shell memory (PSS): %d kB with the extension, %d kB without: +%d kB, ratio %.3f"
          % (figures["pss_kb_with"], figures["pss_kb_without"], added,
             figures["pss_kb_with"] / figures["pss_kb_without"]))
    print("shell wake-ups (context switches) over %s s with nothing changing: %d with the extension, %d without, "
          "%d with it again; ratio %.2f"
          % (figures["quiet_seconds"], figures["wakeups_with"], figures["wakeups_without"], figures["wakeups_again"],
             figures["wakeups_again"] / max(1, figures["wakeups_without"])))
    print("main-loop timers and idles added by the extension's code over the whole run: %d"
          % figures["extension_timers"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
