#!/usr/bin/env python3
"""A scripted server of the Responses API (OpenAI's, streamed as server-sent events) on 127.0.0.1,
on a port the system picks, for driving the real Codex CLI in tests.

A script is {"prompts": {"KEY": [STEP, ...]}}. The last user message whose text holds a KEY chooses
that prompt's steps; the number of model outputs after it (function calls and messages) is the
index of the step. A STEP is {"tool": NAME, "arguments": {...}} or {"text": "..."}, and may add
"delay": SECONDS. Past the last step, and for a request that matches nothing, the answer is "Done.".

The server writes its port to --port-file, logs each request's shape to --log, and stops by itself
after --lifetime seconds or once --stop-file exists. Standard library only.
"""

import json
import sys
import time
import uuid

import scripted_server
from scripted_server import text_of


def step_for(script, items):
    chosen = None
    for index, item in enumerate(items):
        if item.get("type", "message") == "message" and item.get("role") == "user":
            text = text_of(item.get("content"))
            for key, steps in script.get("prompts", {}).items():
                if key in text:
                    chosen = (index, steps)
    if chosen is None:
        return {"text": "Done."}
    index, steps = chosen
    answered = sum(1 for item in items[index + 1:]
                   if item.get("type") in ("function_call", "custom_tool_call")
                   or (item.get("type", "message") == "message" and item.get("role") == "assistant"))
    return steps[answered] if answered < len(steps) else {"text": "Done."}


def events(step):
    response_id = "resp_" + uuid.uuid4().hex[:16]
    yield {"type": "response.created", "response": {"id": response_id}}
    if "tool" in step:
        item = {"type": "function_call", "id": "fc_" + uuid.uuid4().hex[:12], "call_id": "call_" + uuid.uuid4().hex[:12],
                "name": step["tool"], "arguments": json.dumps(step.get("arguments", {}))}
        if step.get("namespace"):
            item["namespace"] = step["namespace"]
    else:
        item = {"type": "message", "role": "assistant", "id": "msg_" + uuid.uuid4().hex[:12],
                "content": [{"type": "output_text", "text": step.get("text", "Done."), "annotations": []}]}
    yield {"type": "response.output_item.added", "output_index": 0, "item": item}
    yield {"type": "response.output_item.done", "output_index": 0, "item": item}
    yield {"type": "response.completed", "response": {"id": response_id, "usage": {
        "input_tokens": 10, "input_tokens_details": {"cached_tokens": 0}, "output_tokens": 5,
        "output_tokens_details": {"reasoning_tokens": 0}, "total_tokens": 15}}}


class Handler(scripted_server.Handler):
    def do_GET(self):
        self.reply_json({"object": "list", "data": [], "models": []})

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        try:
            request = json.loads(raw or b"{}")
        except ValueError:
            request = {}
        if not self.path.split("?")[0].endswith("/responses"):
            self.reply_json({})
            return
        items = request.get("input", [])
        step = step_for(self.server.script, items if isinstance(items, list) else [])
        if self.server.log:
            with open(self.server.log, "a", encoding="utf-8") as file:
                file.write(json.dumps({"path": self.path, "items": len(items), "step": step,
                                       "tools": [t.get("name") for t in request.get("tools", []) if isinstance(t, dict)]}) + "\n")
        if step.get("delay"):
            time.sleep(step["delay"])
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            for event in events(step):
                self.wfile.write(("event: %s\ndata: %s\n\n" % (event["type"], json.dumps(event))).encode())
                self.wfile.flush()
        except OSError:
            pass
        self.close_connection = True


if __name__ == "__main__":
    sys.exit(scripted_server.serve(Handler, __doc__.splitlines()[0]))
