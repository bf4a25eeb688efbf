#!/usr/bin/env python3
"""Runs the real Copilot CLI offline through one scenario and checks, at each state, the row that
brellan-companion lists for its session and the snapshot that `brellan-companion run` keeps.

  conformance.py --companion PATH --version 1.0.102 --scenario prompt

Scenarios: prompt (-p mode: to-dos, a long command, a sub-agent), approvals (interactive: a new
session, a permission approved, a question answered, a rename, /exit), refusals (interactive: a
permission denied, an interrupt, a plan approved), resume (--resume and --continue before the first
prompt, SIGKILL mid-turn). Exits 0 when every state gave the expected row, 1 when one did not, and
77 (skipped) when the CLI, node or tmux cannot be had.
"""

import argparse
import sys
import time
import traceback

sys.dont_write_bytecode = True  # the suite writes nothing into the source tree

from agent_run import SKIPPED, AgentRun, CheckFailed, Skip, report_latency, version_tuple

LONG = {"command": "sleep 6", "description": "Run the slow tests"}
VERY_LONG = {"command": "sleep 60", "description": "Run the slow tests"}


def old(run):
    """Versions before 1.0.64 still offer report_intent; forms came to ask_user in 1.0.80."""
    return version_tuple(run.version) < (1, 0, 64)


def ask_user_arguments(run):
    if version_tuple(run.version) >= (1, 0, 80):
        return {"message": "Which colour should the button be?",
                "requestedSchema": {"type": "object", "properties": {"colour": {"type": "string",
                                                                                 "description": "The colour"}},
                                    "required": ["colour"]}}
    return {"question": "Which colour should the button be?", "allow_freeform": True}


def prompt_scenario(run):
    prompt = "Tidy up the parser module"
    steps = []
    if old(run):
        steps.append({"tool": "report_intent", "arguments": {"intent": "Reading the code"}})
    steps += [
        {"tool": "sql", "arguments": {"description": "Add to-dos", "query":
            "INSERT INTO todos (id, title, status) VALUES ('parse', 'Write the parser', 'in_progress'),"
            " ('test', 'Test the parser', 'pending'), ('ship', 'Ship it', 'pending')"},
         "delay": 3 if old(run) else 0},
        {"tool": "bash", "arguments": LONG},
        {"tool": "sql", "arguments": {"description": "Finish a to-do",
                                      "query": "UPDATE todos SET status = 'done' WHERE id = 'parse'"}, "delay": 3},
        {"tool": "task", "arguments": {"description": "Explore the code", "prompt": "SUBAGENT-EXPLORE look around",
                                       "agent_type": "general-purpose", "name": "explorer"}},
        {"text": "All done."},
    ]
    run.start_server({"prompts": {prompt: steps},
                      "subagents": {"SUBAGENT-EXPLORE": [{"tool": "bash", "arguments": {
                          "command": "sleep 5", "description": "Look around"}}, {"text": "Nothing odd."}]}})
    run.start_companion()
    cli = run.prompt_mode(prompt)
    session = run.wait_session()
    if old(run):
        run.expect("an old CLI reports its intent", session, status="working", title=prompt, repo="web-app",
                   activity="Reading the code", question=None)
    run.expect("a long shell command runs", session, status="working", title=prompt, repo="web-app",
               activity="Run the slow tests", done=0, total=3, question=None)
    run.expect("the model thinks: the to-do in progress", session, status="working", activity="Write the parser",
               done=0, total=3)
    run.expect("a sub-agent works", session, status="working", activity="Explore the code", done=1, total=3)
    cli.wait(timeout=60)
    run.expect("the CLI exited", session, status="closed", title=prompt, repo="web-app", done=1, total=3,
               question=None)
    return session


def approvals_scenario(run):
    prompt = "Make the marker"
    run.start_server({"prompts": {prompt: [
        {"tool": "bash", "arguments": {"command": "touch made.txt", "description": "Create a marker file"}},
        {"tool": "ask_user", "arguments": ask_user_arguments(run)},
        {"tool": "sql", "arguments": {"description": "Add to-dos", "query":
            "INSERT INTO todos (id, title, status) VALUES ('paint', 'Paint the button', 'in_progress'),"
            " ('check', 'Check the contrast', 'pending')"}},
        {"tool": "bash", "arguments": LONG},
        {"text": "The button is blue."},
    ]}})
    run.start_companion()
    run.interactive()
    session = run.wait_session()
    run.expect("a new CLI before its first prompt", session, status="idle", title="New session", repo="web-app",
               question=None)
    run.type_line(prompt)
    run.wait_screen(r"Do you want to run this command", what="the permission question")
    run.expect("a permission is asked", session, status="needsInput", question="Allow touch made.txt?",
               activity="Create a marker file", title=prompt, repo="web-app")
    run.keys("Enter")
    run.wait_screen(r"Which colour should the button be", what="the question")
    run.expect("a question is asked", session, status="needsInput", question="Which colour should the button be?")
    run.type_line("blue")
    run.wait_screen(r"Do you want to run this command", what="the second permission question")
    run.expect("to-dos, then a permission for a long command", session, status="needsInput",
               question="Allow sleep 6?", activity="Run the slow tests", done=0, total=2)
    run.keys("Enter")
    run.expect("the approved long command runs", session, status="working", activity="Run the slow tests",
               question=None, done=0, total=2)
    run.wait_screen(r"The button is blue", what="the answer")
    run.expect("the turn ended", session, status="idle", question=None, done=0, total=2)
    run.type_line("/rename Paint the button blue")
    run.expect("renamed", session, status="idle", title="Paint the button blue")
    run.type_line("/exit")
    run.expect("/exit", session, status="closed", title="Paint the button blue", done=0, total=2)
    return session


def refusals_scenario(run):
    risky, long_one, plan = "Clean the build", "Run the whole suite", "Plan the colour change"
    run.start_server({"prompts": {
        risky: [{"tool": "bash", "arguments": {"command": "rm -rf build", "description": "Remove the build"}},
                {"text": "I left the build alone."}],
        long_one: [{"tool": "bash", "arguments": VERY_LONG}, {"text": "Stopped."}],
        plan: [{"tool": "exit_plan_mode", "arguments": {"summary": "Paint the button blue, then check it."}},
               {"text": "Plan approved."}],
    }})
    run.start_companion()
    run.interactive()
    session = run.wait_session()
    run.type_line(risky)
    run.wait_screen(r"Do you want to run this command", what="the permission question")
    run.expect("a permission is asked", session, status="needsInput", question="Allow rm -rf build?",
               activity="Remove the build", title=risky)
    run.keys("Escape")
    run.expect("the permission is denied", session, status="idle", question=None)
    run.wait_screen(r"(?i)cancelled by user", what="the cancelled turn")
    run.type_line(long_one)
    run.wait_screen(r"Do you want to run this command", what="the permission question")
    run.keys("Enter")
    run.expect("a long command runs", session, status="working", activity="Run the slow tests", question=None)
    run.keys("Escape", "Escape")  # the CLI asks for two while it works
    run.expect("interrupted with Esc", session, status="idle", question=None)
    time.sleep(0.5)
    for _ in range(4):
        if "plan" in run.screen().lower().split("shift+tab")[0][-200:] or "Plan" in run.screen():
            break
        run.keys("BTab")
        time.sleep(0.5)
    run.type_line(plan)
    run.wait_screen(r"(?i)plan", what="the plan")
    run.expect("a plan waits for approval", session, status="needsInput", question="Approve the plan?")
    run.keys("Enter")
    # Since about 1.0.90 the plan's first choice builds it in autopilot, which asks for permissions.
    if "Enable autopilot mode" in run.wait_screen(r"Enable autopilot mode|Plan approved", what="the plan's answer"):
        run.keys("Enter")
    run.expect("the plan is approved", session, status="idle", question=None, timeout=20)
    return session


def resume_scenario(run):
    first, long_one = "Start the work", "Run the whole suite"
    run.start_server({"prompts": {first: [{"text": "Started."}],
                                  long_one: [{"tool": "bash", "arguments": VERY_LONG}, {"text": "Stopped."}]}})
    run.start_companion()
    cli = run.prompt_mode(first)
    session = run.wait_session()
    cli.wait(timeout=60)
    run.expect("a -p session ended", session, status="closed", title=first)
    run.interactive("--resume=" + session)
    run.expect("resumed with --resume, before its first prompt", session, status="idle", title=first,
               question=None)
    run.kill_cli(session)
    run.expect("its CLI killed", session, status="closed")
    run.interactive("--continue", "--allow-all-tools")
    run.expect("resumed with --continue, before its first prompt", session, status="idle", title=first)
    run.type_line(long_one)
    run.expect("a long command after --continue", session, status="working", activity="Run the slow tests")
    run.kill_cli(session)
    run.expect("SIGKILL mid-turn", session, status="closed", question=None)
    return session


SCENARIOS = {"prompt": prompt_scenario, "approvals": approvals_scenario, "refusals": refusals_scenario,
             "resume": resume_scenario}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--companion", required=True, help="the brellan-companion program")
    parser.add_argument("--version", required=True, help="the pinned Copilot CLI version to run")
    parser.add_argument("--scenario", required=True, choices=sorted(SCENARIOS))
    parser.add_argument("--timeout", type=float, default=150, help="seconds the whole scenario may take")
    parser.add_argument("--keep", action="store_true", help="keep the run's folder")
    parser.add_argument("--samples", help="append the latency samples (ms) to this file, one a line")
    options = parser.parse_args()
    try:
        run = AgentRun(options, options.scenario)
    except Skip as reason:
        print("SKIPPED: %s" % reason, flush=True)
        return SKIPPED
    code = 0
    started = time.monotonic()
    try:
        session = SCENARIOS[options.scenario](run)
        seen = run.copilot_version_seen(session)
        if seen != options.version:
            raise CheckFailed("the session was written by Copilot CLI %s, not %s" % (seen, options.version))
    except Skip as reason:
        print("SKIPPED: %s" % reason, flush=True)
        code = SKIPPED
    except CheckFailed as failure:
        print("FAILED: %s" % failure, flush=True)
        code = 1
    except Exception:  # pylint: disable=broad-except
        traceback.print_exc()
        code = 1
    finally:
        samples = run.close()
    report_latency(samples, "%s %s" % (options.version, options.scenario))
    if options.samples:
        with open(options.samples, "a", encoding="utf-8") as file:
            file.writelines("%.4f\n" % sample for sample in samples)
    print("%s %s: %d states checked in %.1f s" % (options.version, options.scenario, run.checks,
                                                   time.monotonic() - started))
    return code


if __name__ == "__main__":
    sys.exit(main())
