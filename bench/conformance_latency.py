#!/usr/bin/env python3
"""The companion against the real Copilot CLI: from the CLI's write of events.jsonl or session.db
to the renamed snapshot, the companion's own part, over the conformance suite's scenarios of the
newest pinned CLI (run three times each). Prints the median and p99, and each as a ratio of its
target (median 5 ms, p99 20 ms).

  python3 bench/conformance_latency.py build/default/companion/brellan-companion
"""

import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SUITE = os.path.join(ROOT, "tests", "conformance")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    companion = os.path.abspath(sys.argv[1])
    with open(os.path.join(SUITE, "copilot-versions.txt"), encoding="utf-8") as file:
        newest = next(line.strip() for line in file if line[:1].isdigit())
    with tempfile.TemporaryDirectory() as folder:
        samples_file = os.path.join(folder, "samples")
        for _ in range(3):
            for scenario in ("prompt", "approvals", "refusals", "resume"):
                result = subprocess.run([sys.executable, "-B", os.path.join(SUITE, "conformance.py"), "--companion", companion,
                                         "--version", newest, "--scenario", scenario, "--samples", samples_file],
                                        capture_output=True, text=True, timeout=300)
                if result.returncode == 77:
                    print("skipped: " + result.stdout.strip().splitlines()[-1])
                    return 0
                if result.returncode != 0:
                    print("the %s scenario failed:\n%s" % (scenario, result.stdout[-3000:]))
                    return 1
        with open(samples_file, encoding="utf-8") as file:
            samples = sorted(float(line) for line in file if line.strip())
    median = statistics.median(samples)
    p99 = samples[min(len(samples) - 1, int(round(0.99 * (len(samples) - 1))))]
    print("Copilot CLI %s, %d snapshot writes after a write of the CLI's files" % (newest, len(samples)))
    print("companion's own part: median %.2f ms (%.2fx the 5 ms target), p99 %.2f ms (%.2fx the 20 ms target), "
          "max %.2f ms" % (median, median / 5, p99, p99 / 20, samples[-1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
