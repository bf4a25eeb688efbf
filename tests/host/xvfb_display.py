"""An X server of its own for a test: Xvfb picks a free display and names it through a pipe, so
tests that run at the same time never share or guess a display number."""

import os
import subprocess
import sys


def start_xvfb(screen="1280x1024x24"):
    """Starts Xvfb with one screen; returns the server and its display name (":N")."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as stream:
        while not number.endswith(b"\n"):
            chunk = stream.read(1)
            if not chunk:
                print("FAIL: Xvfb did not start", file=sys.stderr, flush=True)
                sys.exit(1)
            number += chunk
    return server, ":" + number.decode().strip()
