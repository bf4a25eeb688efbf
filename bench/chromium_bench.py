"""A cold `brellan-widget render --preview` process against headless Chromium drawing the same medium
preview as a web page (bench/pages/medium-preview.html) to a PNG of the same size and scale.

Both are whole processes started from nothing, run pair by pair so that a busy moment of the machine
falls on both; the figure is the ratio of the medians in one run. Chromium gets a new empty profile each
time and the flags that keep it off the network.

Beside them, the floor of a cold render: an empty program linked to the same shared libraries as
brellan-widget (the libraries it names, so that the loader maps, relocates and starts the same objects),
built here with the C compiler; the cold render against it, pair by pair (target: at most 1.5x).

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


def library_floor(widget, scratch):
    """An empty program that needs what `widget` needs; None without readelf or a C compiler."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None or shutil.which("readelf") is None:
        return None
    dynamic = subprocess.run(["readelf", "-d", widget], check=True, capture_output=True, text=True).stdout
    needed = [line.split("[", 1)[1].split("]", 1)[0] for line in dynamic.splitlines() if "(NEEDED)" in line]
    source = os.path.join(scratch, "floor.c")
    with open(source, "w") as stream:
        stream.write("int main(void) { return 0; }\n")
    program = os.path.join(scratch, "library-floor")
    libraries = ["-l:" + name for name in needed if not name.startswith(("libc.so", "ld-linux"))]
    subprocess.run([compiler, "-O2", "-o", program, source, "-Wl,--no-as-needed"] + libraries, check=True)
    return program


def main():
    widget = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    scratch = tempfile.mkdtemp(prefix="brellan-chromium-bench-")
    try:
        floor = library_floor(widget, scratch)
        if floor is not None:
            renders, floors, ratios = [], [], []
            render = [widget, "render", "--preview", "--scale", "2", "--out", os.path.join(scratch, "floor-pair.png")]
            for run in range(2 * runs + 1):
                pair = [render, [floor]] if run % 2 == 0 else [[floor], render]
                times = {tuple(command): timed(command) for command in pair}
                if run > 0:
                    renders.append(times[tuple(render)])
                    floors.append(times[(floor,)])
                    ratios.append(renders[-1] / floors[-1])
            print("cold render of the medium preview against its library-load floor, medians of %d pairs:" % (2 * runs))
            print("  brellan-widget render --preview  %7.1f ms" % (statistics.median(renders) * 1000))
            print("  empty program, same libraries    %7.1f ms" % (statistics.median(floors) * 1000))
            print("  ratio render / floor, pair by pair %5.2f x (p10 %.2f, p90 %.2f; target at most 1.5 x)"
                  % (statistics.median(ratios), sorted(ratios)[len(ratios) // 10], sorted(ratios)[len(ratios) * 9 // 10]))
        else:
            print("library-load floor skipped: readelf or a C compiler is missing")
        if shutil.which("chromium") is None:
            print("chromium skipped: chromium is missing (scripts/install-deps.sh --bench installs it)")
            return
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
