#!/usr/bin/env python3
"""Holds the sources to the layering that docs/toolkit.md and docs/host.md describe.

Three rules, checked over every #include of the program's own sources (tests, benchmarks and fuzzers
may include what they test):
- a folder includes only the folders below it: the toolkit's layers in their order, and the program's
  libraries by what each may use;
- Pango, Cairo and the font libraries are reached only by the toolkit's text engine (platform/ui/pango)
  and its backend (platform/ui/backend); Cairo also by the widget renderer and the host, which draw
  into surfaces the backend made;
- GTK and GDK are reached only by the desktop host (host/desktop);
- inotify is reached only by foundation's one reader (platform/foundation), which handles a queue
  that overflowed for everyone who watches files;
- outside the toolkit, its text engine is reached only through its two public headers: the Pango
  measurer, which the programs' entry points put in the environment, and the app's own fonts;
- the host reads what the toolkit's output stage gives (the tree dump, hit regions, the accessibility
  tree, the shown texts, pictures), never its layout, text, paint or text-engine layers; and no header
  it includes brings in the laid-out tree's types (platform/ui/layout) on the way, so that it cannot
  walk layout nodes even through widgetkit.
- inside the companion, its core (companion/core) knows no agent: it includes no agent's folder, and
  an agent's folder (companion/copilot, companion/claude_code, ...) includes only itself and the core.

Usage: check_includes.py [source root]   (exit 1 and one line per broken include, 0 when all hold)
"""

import pathlib
import re
import sys

# The toolkit, bottom up: a layer may include itself and the layers before it.
TOOLKIT_LAYERS = ["geometry", "view", "text", "layout", "paint", "pango", "backend", "output"]

# The program's libraries and what each may include besides itself. platform/ui is the toolkit as a
# whole (its layers are checked above). The host is one library per folder: its GLib-only logic, the
# command line and the GTK desktop, which use the logic and never each other; only the programs' mains
# see both.
FOUNDATION = "platform/foundation"
UI = "platform/ui"
WIDGETKIT = "platform/widgetkit"
MAY_INCLUDE = {
    FOUNDATION: set(),
    UI: {FOUNDATION},
    WIDGETKIT: {FOUNDATION, UI},
    "model": {FOUNDATION},
    "store": {FOUNDATION, "model"},
    "timeline": {FOUNDATION, WIDGETKIT, "model", "store"},
    "intents": {FOUNDATION, WIDGETKIT, "model", "store"},
    "views": {FOUNDATION, UI, WIDGETKIT, "model", "timeline", "intents"},
    "extension": {FOUNDATION, UI, WIDGETKIT, "model", "store", "timeline", "intents", "views"},
    # The host's logic and its desktop know only the widget's declaration, never the app's data.
    "host/logic": {FOUNDATION, UI},
    "host/cli": {FOUNDATION, UI, WIDGETKIT, "model", "store", "timeline", "intents", "views", "host/logic"},
    "host/desktop": {FOUNDATION, UI, WIDGETKIT, "host/logic"},
    "host/programs": {FOUNDATION, UI, WIDGETKIT, "extension", "host/logic", "host/cli", "host/desktop"},
    "host/data": {FOUNDATION, UI, "views"},
    # The companion is built alone on machines without a screen: no toolkit, no widget.
    "companion": {FOUNDATION, "model", "store"},
}

HOST_FOLDERS = sorted(module for module in MAY_INCLUDE if module.startswith("host/"))

# System headers by library family, and the folders that may include them.
TEXT_ENGINE = re.compile(r"^(pango|harfbuzz|freetype2?|ft2build|fontconfig)/|^(ft2build|hb|hb-[\w-]+)\.h$")
CAIRO = re.compile(r"^cairo(-[\w-]+)?\.h$|^cairo/")
GTK = re.compile(r"^(gtk|gdk|gtk-layer-shell)/")
TEXT_ENGINE_FOLDERS = (f"{UI}/pango/",)
CAIRO_FOLDERS = (f"{UI}/pango/", f"{UI}/backend/", f"{WIDGETKIT}/", "host/")
GTK_FOLDERS = ("host/desktop/",)
INOTIFY = re.compile(r"^sys/inotify\.h$")
INOTIFY_FOLDERS = (f"{FOUNDATION}/",)

# The companion's core, and the folders of the agents it follows through its session sources.
COMPANION_CORE = "companion/core"
COMPANION_AGENTS = ("copilot", "claude_code", "codex", "gemini")

# The text engine's headers that the rest of the program may include.
TEXT_ENGINE_PUBLIC = {f"{UI}/pango/pango_text.h", f"{UI}/pango/application_fonts.h"}

# The toolkit's layers the host does not see; the first of them not even through another header.
HOST_UNSEEN_LAYERS = ("layout", "text", "paint", "pango")
HOST_UNREACHED_LAYER = "layout"

SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def module_of(path):
    """The library a path (relative to the root) belongs to, or None outside the program's sources."""
    parts = pathlib.PurePosixPath(path).parts
    if len(parts) < 2:
        return None
    if parts[0] in ("platform", "host"):
        name = f"{parts[0]}/{parts[1]}"
    else:
        name = parts[0]
    return name if name in MAY_INCLUDE else None


def outside_the_host_libraries(path):
    """A host source that is in no library's folder (host/*.cpp, or a folder the table does not name)."""
    parts = pathlib.PurePosixPath(path).parts
    return parts[0] == "host" and pathlib.PurePosixPath(path).suffix in SOURCE_SUFFIXES and module_of(path) is None


def toolkit_layer_of(path):
    parts = pathlib.PurePosixPath(path).parts
    if len(parts) >= 4 and parts[0] == "platform" and parts[1] == "ui" and parts[2] in TOOLKIT_LAYERS:
        return parts[2]
    if len(parts) == 3 and parts[:2] == ("platform", "ui"):
        return TOOLKIT_LAYERS[-1]  # ui.h, the toolkit's umbrella header
    return None


def companion_part_of(path):
    """companion/core, companion/<agent>, or None for the companion's other files (its commands)."""
    parts = pathlib.PurePosixPath(path).parts
    if len(parts) >= 3 and (parts[1] == "core" or parts[1] in COMPANION_AGENTS):
        return f"companion/{parts[1]}"
    return None


def problems_inside_companion(source, target):
    source_part, target_part = companion_part_of(source), companion_part_of(target)
    if source_part is None or target_part in (None, source_part, COMPANION_CORE):
        return []
    if source_part == COMPANION_CORE:
        return [f'includes "{target}": the companion\'s core knows no agent ({target_part})']
    return [f'includes "{target}": {source_part} may use only itself and {COMPANION_CORE}']


def problems_of_include(source, target, system):
    """What is wrong with source (a path) including target; empty when the include keeps the rules."""
    if system:
        if TEXT_ENGINE.search(target) and not source.startswith(TEXT_ENGINE_FOLDERS):
            return [f"includes <{target}>: the text engine is reached only from {UI}/pango"]
        if CAIRO.search(target) and not source.startswith(CAIRO_FOLDERS):
            return [f"includes <{target}>: Cairo is reached only from {', '.join(CAIRO_FOLDERS)}"]
        if GTK.search(target) and not source.startswith(GTK_FOLDERS):
            return [f"includes <{target}>: GTK is reached only from host/desktop"]
        if INOTIFY.search(target) and not source.startswith(INOTIFY_FOLDERS):
            return [f"includes <{target}>: inotify is reached only through {FOUNDATION}/inotify_reader.h"]
        return []
    source_module, target_module = module_of(source), module_of(target)
    if source_module is None or target_module is None:
        return []
    if source_module != target_module:
        if target_module not in MAY_INCLUDE[source_module]:
            return [f'includes "{target}": {source_module} may not use {target_module}']
        if source_module.startswith("host/") and toolkit_layer_of(target) in HOST_UNSEEN_LAYERS:
            return [f'includes "{target}": the host reads the toolkit\'s output, not its {toolkit_layer_of(target)} layer']
        if target.startswith(f"{UI}/pango/") and target not in TEXT_ENGINE_PUBLIC:
            return [f'includes "{target}": outside the toolkit the text engine is reached only through '
                    + " and ".join(sorted(TEXT_ENGINE_PUBLIC))]
        return []
    if source_module == "companion":
        return problems_inside_companion(source, target)
    source_layer, target_layer = toolkit_layer_of(source), toolkit_layer_of(target)
    if source_layer and target_layer and TOOLKIT_LAYERS.index(target_layer) > TOOLKIT_LAYERS.index(source_layer):
        return [f'includes "{target}": the toolkit layer {source_layer} is below {target_layer}']
    return []


def chain_to_unreached_layer(target, includes, known):
    """The headers from target to the first one of HOST_UNREACHED_LAYER its includes bring in, or None."""
    if target in known:
        return known[target]
    known[target] = None  # a cycle brings nothing in
    for _, included, system in includes.get(target, ()):
        if system or included not in includes:
            continue
        if toolkit_layer_of(included) == HOST_UNREACHED_LAYER:
            known[target] = [target, included]
            break
        further = chain_to_unreached_layer(included, includes, known)
        if further:
            known[target] = [target] + further
            break
    return known[target]


def problems_through_headers(source, includes, known):
    """A host source's includes that bring in the laid-out tree's types through the headers they include."""
    problems = []
    for number, target, system in includes[source]:
        if system or target not in includes or toolkit_layer_of(target) in HOST_UNSEEN_LAYERS:
            continue  # an include of an unseen layer itself is reported by its own rule
        if module_of(target) in HOST_FOLDERS:
            continue  # told once, where the host includes the header from outside that brings it in
        chain = chain_to_unreached_layer(target, includes, known)
        if chain:
            problems.append(f'{source}:{number}: includes "{target}", which brings in "{chain[-1]}" '
                            f"({' -> '.join(chain)}): the host reads the laid-out tree only through "
                            "the toolkit's output stage")
    return problems


def check(root):
    root = pathlib.Path(root)
    problems = []
    folders = sorted({root / module for module in MAY_INCLUDE} | {root / "host"})
    includes = {}  # every program source: [(line number, target, system)]
    for path in sorted({p for folder in folders if folder.is_dir() for p in folder.rglob("*")}):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        if outside_the_host_libraries(relative):
            problems.append(f"{relative}: is in no host library's folder ({', '.join(HOST_FOLDERS)})")
            continue
        includes[relative] = []
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            includes[relative].append((number, match.group(2), match.group(1) == "<"))
            for problem in problems_of_include(relative, match.group(2), match.group(1) == "<"):
                problems.append(f"{relative}:{number}: {problem}")
    known = {}
    for source in includes:
        if module_of(source) in HOST_FOLDERS:
            problems.extend(problems_through_headers(source, includes, known))
    return sorted(problems, key=lambda problem: problem.split(":")[0])


def main(argv):
    root = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    problems = check(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
