#!/usr/bin/env python3
"""A scripted server of the Gemini API (streamGenerateContent as server-sent events, and
generateContent) on 127.0.0.1, on a port the system picks, for driving the real Gemini CLI in tests.

A script is {"prompts": {"KEY": [STEP, ...]}}. The last user content whose text holds a KEY chooses
that prompt's steps; the number of model contents after it is the index of the step. A STEP is
{"tool": NAME, "arguments": {...}} or {"text": "..."}, and may add "delay": SECONDS. Past the last
step, and for a request that matches nothing, the answer is "Done.".

The server writes its port to --port-file, logs each request to --log, and stops by itself after
--lifetime seconds or once --stop-file exists. Standard library only.
"""

import json
import sys

import scripted_server


def text_of(parts):
    return " ".join(part.get("text", "") for part in parts or [] if isinstance(part, dict))


def step_for(script, contents):
    return scripted_server.step_for(script, contents,
                                    lambda content: text_of(content.get("parts")) if content.get("role") == "user" else None,
                                    lambda content: content.get("role") == "model")


def answer(step):
    if "tool" in step:
        part = {"functionCall": {"name": step["tool"], "args": step.get("arguments", {})}}
    else:
        part = {"text": step.get("text", "Done.")}
    return {"candidates": [{"content": {"role": "model", "parts": [part]}, "finishReason": "STOP", "index": 0}],
            "usageMetadata": {"promptTokenCount": 10, "candidatesTokenCount": 5, "totalTokenCount": 15}}


class Handler(scripted_server.Handler):
    def do_GET(self):
        self.reply_json({"models": []})

    def do_POST(self):
        request = self.read_json()
        path = self.path.split("?")[0]
        contents = request.get("contents", [])
        if path.endswith(":countTokens"):
            self.reply_json({"totalTokens": 10})
            return
        tools = request.get("tools") or []
        if path.endswith(":generateContent") or not tools:
            # The CLI's helper requests (routing, summaries, titles) want a short JSON or text answer.
            step = {"text": json.dumps({"reasoning": "scripted", "model_choice": "flash"})
                    if "responseSchema" in json.dumps(request.get("generationConfig", {})) else "Scripted summary"}
        else:
            step = step_for(self.server.script, contents)
        self.note_request(step, contents=len(contents), tools=len(tools))
        if path.endswith(":generateContent"):
            self.reply_json(answer(step))
            return
        self.stream(["data: %s\r\n\r\n" % json.dumps(answer(step))])


if __name__ == "__main__":
    sys.exit(scripted_server.serve(Handler, __doc__.splitlines()[0]))
