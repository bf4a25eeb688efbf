"""The man pages: man reads them without a warning, each names every subcommand and every option that
its program's --help lists, has the sections a user looks for, and holds no path of the building machine.

man_pages_test.py MAN-FOLDER BRELLAN-WIDGET BRELLAN-COMPANION BUILD-DIR
"""

import os
import re
import subprocess
import sys

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES", "SETTINGS"]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def help_of(program, *subcommand):
    return subprocess.run([program, *subcommand, "--help"], stdout=subprocess.PIPE, text=True, check=True).stdout


def subcommands(help_text):
    listed = help_text.split("Subcommands:", 1)[1] if "Subcommands:" in help_text else ""
    listed = listed.strip("\n").split("\n\n", 1)[0]
    return [line.split()[0] for line in listed.splitlines() if line.startswith("  ") and not line.startswith("   ")]


def main():
    folder, widget, companion, build = sys.argv[1:5]
    for name, program in (("brellan-widget", widget), ("brellan-companion", companion)):
        page = os.path.join(folder, name + ".1")
        source = open(page).read()
        shown = subprocess.run(["man", "-l", "--warnings", page], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        if shown.returncode != 0 or shown.stderr.strip():
            fail("%s: man warns: %s" % (name, shown.stderr))
        text = re.sub(r"\s+", " ", shown.stdout.replace("\u2010", "-"))
        for section in SECTIONS:
            if not re.search(r"^%s$" % section, shown.stdout, re.MULTILINE):
                fail("%s: no %s section" % (name, section))
        top = help_of(program)
        names = subcommands(top)
        if not names:
            fail("%s --help lists no subcommand" % name)
        for subcommand in names:
            if subcommand not in text:
                fail("%s: the page does not name the subcommand %s" % (name, subcommand))
            for option in re.findall(r"^\s+(?:-\w,)?(--[\w-]+)", help_of(program, subcommand), re.MULTILINE):
                if option != "--help" and option not in text:
                    fail("%s: the page does not name %s %s" % (name, subcommand, option))
        for machine_path in {os.path.expanduser("~"), os.path.abspath(build), os.path.dirname(os.path.abspath(build))}:
            if machine_path not in ("/", "") and machine_path in source:
                fail("%s: the page holds the building machine's path %s" % (name, machine_path))
    print("man pages: all checks passed")


if __name__ == "__main__":
    main()
