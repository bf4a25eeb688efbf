"""The command line and the run of one scenario, shared by the Claude Code, Codex and Gemini suites:
--companion, --version, --scenario, --timeout and --keep; exit code 0, 1 (failed) or SKIPPED."""

import argparse
import time
import traceback

from agent_run import SKIPPED, CheckFailed, Skip


def main(description, make_run, scenarios, label, skip_in_scenario=False):
    """Builds the run with make_run(options) and runs the chosen scenario on it. With
    skip_in_scenario, a Skip raised by the scenario itself is a skip too (else it is a failure)."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--companion", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--scenario", required=True, choices=sorted(scenarios))
    parser.add_argument("--timeout", type=float, default=150)
    parser.add_argument("--keep", action="store_true")
    options = parser.parse_args()
    try:
        run = make_run(options)
    except Skip as reason:
        print("SKIPPED: %s" % reason, flush=True)
        return SKIPPED
    started = time.monotonic()
    code = 0
    try:
        scenarios[options.scenario](run)
    except Skip as reason:
        if not skip_in_scenario:
            traceback.print_exc()
            code = 1
        else:
            print("SKIPPED: %s" % reason, flush=True)
            code = SKIPPED
    except CheckFailed as failure:
        print("FAILED: %s" % failure, flush=True)
        code = 1
    except Exception:  # pylint: disable=broad-except
        traceback.print_exc()
        code = 1
    finally:
        run.close()
    print("%s %s %s: %d states checked in %.1f s" % (label, options.version, options.scenario, run.checks,
                                                     time.monotonic() - started))
    return code
