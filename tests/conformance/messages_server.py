#!/usr/bin/env python3
"""A scripted server of the Messages API (Anthropic's, streamed as server-sent events) on 127.0.0.1,
on a port the system picks, for driving the real Claude Code CLI in tests.

A script is {"prompts": {"KEY": [STEP, ...]}}. The last user message whose text holds a KEY chooses
that prompt's steps, and the number of assistant messages after it is the index of the step. A STEP
is {"tool": NAME, "input": {...}} (one tool call) or {"text": "..."} (an answer that ends the turn),
and may add "delay": SECONDS before it answers. Past the last step, and for a request that matches
nothing, the answer is the text "Done.". A request that offers no tools (the CLI's title request)
gets {"title": "Scripted title"}.

The server writes its port to --port-file, logs each request's shape to --log, and stops by itself
after --lifetime seconds or once --stop-file exists. Standard library only.
"""

import json
import sys
import uuid

import scripted_server


def text_of(content):
    if isinstance(content, str):
        return content
    if isinstance(content, list):
        return " ".join(part.get("text", "") for part in content if isinstance(part, dict) and part.get("type") == "text")
    return ""


def step_for(script, messages):
    return scripted_server.step_for(script, messages,
                                    lambda message: text_of(message.get("content")) if message.get("role") == "user" else None,
                                    lambda message: message.get("role") == "assistant")


def events(step, model):
    message_id = "msg_" + uuid.uuid4().hex[:20]
    usage = {"input_tokens": 10, "output_tokens": 5, "cache_creation_input_tokens": 0, "cache_read_input_tokens": 0}
    yield "message_start", {"type": "message_start", "message": {
        "id": message_id, "type": "message", "role": "assistant", "model": model, "content": [],
        "stop_reason": None, "stop_sequence": None, "usage": usage}}
    if "tool" in step:
        block = {"type": "tool_use", "id": "toolu_" + uuid.uuid4().hex[:20], "name": step["tool"], "input": {}}
        yield "content_block_start", {"type": "content_block_start", "index": 0, "content_block": block}
        yield "content_block_delta", {"type": "content_block_delta", "index": 0,
                                      "delta": {"type": "input_json_delta", "partial_json": json.dumps(step.get("input", {}))}}
        stop = "tool_use"
    else:
        yield "content_block_start", {"type": "content_block_start", "index": 0, "content_block": {"type": "text", "text": ""}}
        yield "content_block_delta", {"type": "content_block_delta", "index": 0,
                                      "delta": {"type": "text_delta", "text": step.get("text", "Done.")}}
        stop = "end_turn"
    yield "content_block_stop", {"type": "content_block_stop", "index": 0}
    yield "message_delta", {"type": "message_delta", "delta": {"stop_reason": stop, "stop_sequence": None},
                            "usage": {"output_tokens": 5}}
    yield "message_stop", {"type": "message_stop"}


class Handler(scripted_server.Handler):
    def do_GET(self):
        self.reply_json({"data": [], "has_more": False})

    def do_HEAD(self):
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        request = self.read_json()
        path = self.path.split("?")[0]
        if path.endswith("/count_tokens"):
            self.reply_json({"input_tokens": 10})
            return
        if not path.endswith("/v1/messages"):
            self.reply_json({})
            return
        messages = request.get("messages", [])
        if not request.get("tools"):
            step = {"text": json.dumps({"title": "Scripted title"})}
        else:
            step = step_for(self.server.script, messages)
        self.note_request(step, tools=len(request.get("tools") or []), messages=len(messages))
        if not request.get("stream"):
            content = ([{"type": "tool_use", "id": "toolu_" + uuid.uuid4().hex[:20], "name": step["tool"],
                         "input": step.get("input", {})}] if "tool" in step else [{"type": "text", "text": step["text"]}])
            self.reply_json({"id": "msg_x", "type": "message", "role": "assistant", "model": request.get("model", "m"),
                             "content": content, "stop_reason": "tool_use" if "tool" in step else "end_turn",
                             "stop_sequence": None, "usage": {"input_tokens": 10, "output_tokens": 5}})
            return
        self.stream(("event: %s\ndata: %s\n\n" % (name, json.dumps(data)) for name, data in events(step, request.get("model", "claude"))),
                    ("Cache-Control", "no-cache"))

if __name__ == "__main__":
    sys.exit(scripted_server.serve(Handler, __doc__.splitlines()[0]))
