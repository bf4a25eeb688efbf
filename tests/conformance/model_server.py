#!/usr/bin/env python3
"""A scripted model server for driving a real agent CLI in tests.

It speaks the OpenAI chat-completions API (streamed as server-sent events, or whole) on 127.0.0.1,
on a port the system picks, and answers each request with the step of a script that the
conversation has reached. A script is a JSON object:
  {"prompts": {"KEY": [STEP, ...], ...}, "subagents": {"KEY": [STEP, ...], ...}}
The last user message that holds one of the prompts' KEYs chooses that prompt's steps, and the
number of assistant messages after it is the index of the step: a retried request gets the same
answer, and each prompt of an interactive session goes through its own steps whatever came before.
A request whose first user message holds a KEY of "subagents" is a sub-agent's, and follows that
task's steps (counted from its start). A STEP is {"tool": NAME, "arguments": {...}} (one tool call),
{"tools": [{"tool": ..., "arguments": ...}, ...]} (calls at once) or {"text": "..."} (an answer that
ends the turn), and may add "delay": SECONDS before it answers. Past the last step, and for a
request that matches nothing, the answer is the text "Done.".

The server writes its port to --port-file once it listens, logs every request (one JSON line) to
--log when given, and stops by itself after --lifetime seconds or once the file --stop-file exists.
Standard library only.
"""

import argparse
import http.server
import json
import os
import socketserver
import sys
import threading
import time
import uuid

from scripted_server import text_of

FINAL = {"text": "Done."}


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--script", required=True, help="the script, a JSON file")
    parser.add_argument("--port-file", required=True, help="where the chosen port is written")
    parser.add_argument("--log", help="a file that gets one JSON line per request")
    parser.add_argument("--lifetime", type=float, default=600, help="seconds before the server stops by itself")
    parser.add_argument("--log-tools", action="store_true", help="log the tools each request offers in full")
    parser.add_argument("--stop-file", help="the server stops once this file exists")
    return parser.parse_args()


class Script:
    def __init__(self, document):
        self.prompts = document.get("prompts", {})
        self.subagents = document.get("subagents", {})

    def step_for(self, messages):
        users = [(i, text_of(m.get("content"))) for i, m in enumerate(messages) if m.get("role") == "user"]
        steps, start = None, 0
        if users:
            for key, own in self.subagents.items():
                if key in users[0][1]:
                    steps, start = own, users[0][0]
                    break
        if steps is None:
            for i, text in reversed(users):
                key = next((k for k in self.prompts if k in text), None)
                if key is not None:
                    steps, start = self.prompts[key], i
                    break
        if steps is None:
            return FINAL, -1
        index = sum(1 for m in messages[start:] if m.get("role") == "assistant")
        return (steps[index] if index < len(steps) else FINAL), index


def chunk(model, delta, finish=None):
    return {
        "id": "chatcmpl-scripted",
        "object": "chat.completion.chunk",
        "created": int(time.time()),
        "model": model,
        "choices": [{"index": 0, "delta": delta, "finish_reason": finish}],
    }


def tool_calls_of(step):
    calls = step.get("tools") or ([{"tool": step["tool"], "arguments": step.get("arguments", {})}] if "tool" in step else [])
    return [
        {
            "index": i,
            "id": "call_" + uuid.uuid4().hex[:20],
            "type": "function",
            "function": {"name": call["tool"], "arguments": json.dumps(call.get("arguments", {}))},
        }
        for i, call in enumerate(calls)
    ]


USAGE = {"prompt_tokens": 100, "completion_tokens": 10, "total_tokens": 110}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "scripted-model/1"

    def log_message(self, *args):
        pass

    def send_json(self, code, body):
        data = json.dumps(body).encode()
        self.send_response(code)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path.rstrip("/").endswith("/models"):
            self.send_json(200, {"object": "list", "data": [{"id": "gpt-4.1", "object": "model", "owned_by": "scripted"}]})
        else:
            self.send_json(404, {"error": {"message": "not found"}})

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        try:
            request = json.loads(self.rfile.read(length) or b"{}")
        except ValueError:
            self.send_json(400, {"error": {"message": "not JSON"}})
            return
        if not self.path.rstrip("/").endswith("/chat/completions"):
            self.send_json(404, {"error": {"message": "not found"}})
            return
        messages = request.get("messages", [])
        step, index = self.server.script.step_for(messages)
        self.server.note(
            {
                "time": time.time(),
                "index": index,
                "messages": len(messages),
                "first_user": next((text_of(m.get("content"))[:200] for m in messages if m.get("role") == "user"), ""),
                "last_role": messages[-1].get("role") if messages else "",
                "tools": len(request.get("tools") or []),
                "tool_names": [t.get("function", {}).get("name") for t in request.get("tools") or []],
                "answer": step,
                **({"tool_definitions": request.get("tools")} if self.server.log_tools else {}),
            }
        )
        if step.get("delay"):
            time.sleep(min(float(step["delay"]), 60))
        model = request.get("model", "gpt-4.1")
        calls = tool_calls_of(step)
        finish = "tool_calls" if calls else "stop"
        if not request.get("stream"):
            message = {"role": "assistant", "content": None if calls else step.get("text", "")}
            if calls:
                message["tool_calls"] = [{k: v for k, v in c.items() if k != "index"} for c in calls]
            self.send_json(200, {"id": "chatcmpl-scripted", "object": "chat.completion", "created": int(time.time()),
                                 "model": model, "choices": [{"index": 0, "message": message, "finish_reason": finish}],
                                 "usage": USAGE})
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Connection", "close")
        self.end_headers()
        events = [chunk(model, {"role": "assistant", "content": ""})]
        if calls:
            events += [chunk(model, {"tool_calls": [call]}) for call in calls]
        else:
            events.append(chunk(model, {"content": step.get("text", "")}))
        events.append(chunk(model, {}, finish))
        final = chunk(model, {})
        final["choices"] = []
        final["usage"] = USAGE
        events.append(final)
        for event in events:
            self.wfile.write(b"data: " + json.dumps(event).encode() + b"\n\n")
        self.wfile.write(b"data: [DONE]\n\n")
        self.wfile.flush()
        self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = False

    def __init__(self, script, log_path):
        super().__init__(("127.0.0.1", 0), Handler)
        self.script = script
        self.log_path = log_path
        self.lock = threading.Lock()

    def note(self, record):
        if not self.log_path:
            return
        with self.lock, open(self.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(record) + "\n")


def main():
    options = parse_arguments()
    with open(options.script, encoding="utf-8") as file:
        script = Script(json.load(file))
    server = Server(script, options.log)
    server.log_tools = options.log_tools
    deadline = time.monotonic() + options.lifetime

    def watch():
        while time.monotonic() < deadline and not (options.stop_file and os.path.exists(options.stop_file)):
            time.sleep(0.2)
        server.shutdown()

    threading.Thread(target=watch, daemon=True).start()
    temporary = options.port_file + ".partial"
    with open(temporary, "w", encoding="utf-8") as file:
        file.write(str(server.server_address[1]))
    os.replace(temporary, options.port_file)
    server.serve_forever(poll_interval=0.2)
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
