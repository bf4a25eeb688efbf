"""A cold `brellan-widget render --preview` process against headless Chromium drawing the same medium
preview as a web page (bench/pages/medium-preview.html) to a PNG of the same size and scale.

Both are whole processes started from nothing, run pair by pair so that a busy moment of the machine
falls on both; the figure is the ratio of the medians in one run. Chromium gets a new empty profile each
time and the flags that keep it off the network.

Run through bench/run, or: python3 bench/chromium_bench.py BRELLAN-WIDGET [RUNS]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = os.path.join(HERE, "pages", "medium-preview.html")


def chromium_command(out, profile):
    command = [shutil.which("chromium"), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", "--force-device-scale-factor=2", "--window-size=364,170",
               "--user-data-dir=" + profile, "--screenshot=" + out, "file://" + PAGE]
    if os.geteuid() == 0:  # Chromium refuses to start as root with its sandbox on
        command.insert(1, "--no-sandbox")
    return command


def timed(command):
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def main():
    widget = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    if shutil.which("chromium") is None:
        print("skipped: chromium is missing (scripts/install-deps.sh --bench installs it)")
        return
    scratch = tempfile.mkdtemp(prefix="brellan-chromium-bench-")
    try:
        ours, theirs = [], []
        for run in range(runs + 1):
            profile = tempfile.mkdtemp(dir=scratch)
            widget_time = timed([widget, "render", "--preview", "--scale", "2",
                                 "--out", os.path.join(scratch, "widget.png")])
            chromium_time = timed(chromium_command(os.path.join(scratch, "chromium.png"), profile))
            shutil.rmtree(profile, ignore_errors=True)
            if run > 0:  # the first pair warms the page cache for both
                ours.append(widget_time)
                theirs.append(chromium_time)
        widget_median = statistics.median(ours) * 1000
        chromium_median = statistics.median(theirs) * 1000
        print("cold render of the medium preview, median of %d pairs:" % runs)
        print("  brellan-widget render --preview  %7.1f ms" % widget_median)
        print("  headless chromium --screenshot   %7.1f ms" % chromium_median)
        print("  ratio chromium / brellan-widget  %7.1f x" % (chromium_median / widget_median))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
