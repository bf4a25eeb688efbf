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
import uuid

import scripted_server
from scripted_server import text_of


def is_message(item, role):
    return item.get("type", "message") == "message" and item.get("role") == role


def step_for(script, items):
    return scripted_server.step_for(
        script, items, lambda item: text_of(item.get("content")) if is_message(item, "user") else None,
        lambda item: item.get("type") in ("function_call", "custom_tool_call") or is_message(item, "assistant"))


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
        request = self.read_json()
        if not self.path.split("?")[0].endswith("/responses"):
            self.reply_json({})
            return
        items = request.get("input", [])
        step = step_for(self.server.script, items if isinstance(items, list) else [])
        self.note_request(step, items=len(items),
                          tools=[t.get("name") for t in request.get("tools", []) if isinstance(t, dict)])
        self.stream("event: %s\ndata: %s\n\n" % (event["type"], json.dumps(event)) for event in events(step))


if __name__ == "__main__":
    sys.exit(scripted_server.serve(Handler, __doc__.splitlines()[0]))
