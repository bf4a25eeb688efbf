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


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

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
