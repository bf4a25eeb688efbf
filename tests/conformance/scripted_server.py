"""What the scripted model servers share: the quiet HTTP/1.1 handler with its JSON reply, and the
run of a server on 127.0.0.1 (port picked by the system and written to --port-file, requests
logged to --log, stop after --lifetime seconds or once --stop-file exists). Standard library only.
"""

import argparse
import http.server
import json
import os
import socketserver
import threading
import time


def text_of(content):
    """The text of a message's content: a string, or the text parts of a list."""
    if isinstance(content, str):
        return content
    if isinstance(content, list):
        return " ".join(part.get("text", "") for part in content if isinstance(part, dict))
    return ""


def step_for(script, turns, user_text, is_answer):
    """The script's step for a conversation: the last user turn that names one of the script's
    prompts picks its list of steps, and each answer of the model after that turn moves one step on
    ("Done." past the end, or when no prompt is named). `user_text(turn)` is the text of a user turn
    and None for any other; `is_answer(turn)` tells the model's own turns."""
    chosen = None
    for index, turn in enumerate(turns):
        text = user_text(turn)
        if text is None:
            continue
        for key, steps in script.get("prompts", {}).items():
            if key in text:
                chosen = (index, steps)
    if chosen is None:
        return {"text": "Done."}
    index, steps = chosen
    answered = sum(1 for turn in turns[index + 1:] if is_answer(turn))
    return steps[answered] if answered < len(steps) else {"text": "Done."}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def read_json(self):
        """The request's JSON body; {} when it has none or it is not JSON."""
        length = int(self.headers.get("Content-Length") or 0)
        try:
            return json.loads(self.rfile.read(length) or b"{}") if length else {}
        except ValueError:
            return {}

    def note_request(self, step, **facts):
        """Logs the request (path, what the caller says of it, the step) and waits the step's delay."""
        if self.server.log:
            with open(self.server.log, "a", encoding="utf-8") as file:
                file.write(json.dumps({"path": self.path, **facts, "step": step}) + "\n")
        if step.get("delay"):
            time.sleep(step["delay"])

    def stream(self, chunks, *headers):
        """Answers with a server-sent event stream of the given (already framed) chunks, then closes."""
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            for chunk in chunks:
                self.wfile.write(chunk.encode())
                self.wfile.flush()
        except OSError:
            pass
        self.close_connection = True

    def reply_json(self, value, status=200):
        body = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def serve(handler, description):
    """Reads the command line, serves the script with `handler` until the lifetime ends or the
    stop file appears, and returns the exit code."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--script", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log")
    parser.add_argument("--lifetime", type=float, default=600)
    parser.add_argument("--stop-file")
    options = parser.parse_args()
    with open(options.script, encoding="utf-8") as file:
        script = json.load(file)
    server = Server(("127.0.0.1", 0), handler)
    server.script = script
    server.log = options.log
    threading.Thread(target=server.serve_forever, daemon=True).start()
    temporary = options.port_file + ".new"
    with open(temporary, "w", encoding="utf-8") as file:
        file.write(str(server.server_address[1]))
    os.rename(temporary, options.port_file)
    deadline = time.monotonic() + options.lifetime
    while time.monotonic() < deadline and not (options.stop_file and os.path.exists(options.stop_file)):
        time.sleep(0.2)
    server.shutdown()
    return 0
