#!/usr/bin/env python3
"""The include-rule checker finds each kind of broken include in a small planted tree, and only those."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import check_includes  # noqa: E402

# (file, include line, what the report must say; None when the include keeps the rules)
CASES = [
    # The toolkit's layers, bottom up.
    ("platform/ui/layout/leaf_layout.h", '#include "platform/ui/pango/pango_text.h"', "layout is below pango"),
    ("platform/ui/view/node.h", '#include "platform/ui/layout/proposed_size.h"', "view is below layout"),
    ("platform/ui/geometry/path.h", '#include "platform/ui/view/color.h"', "geometry is below view"),
    ("platform/ui/paint/display_list.cpp", '#include "platform/ui/backend/cairo_renderer.h"', "paint is below backend"),
    ("platform/ui/layout/leaf_layout.h", '#include "platform/ui/text/text_measurer.h"', None),
    ("platform/ui/backend/cairo_renderer.cpp", '#include "platform/ui/pango/pango_text.h"', None),
    ("platform/ui/ui.h", '#include "platform/ui/output/tree_dump.h"', None),
    # The program's libraries.
    ("platform/ui/view/text.h", '#include "views/typography.h"', "platform/ui may not use views"),
    ("store/snapshot.cpp", '#include "views/widget_view.h"', "store may not use views"),
    ("companion/follow.cpp", '#include "platform/ui/view/view.h"', "companion may not use platform/ui"),
    ("views/row.cpp", '#include "platform/ui/view/view.h"', None),
    ("host/cli/main.cpp", '#include "views/widget_view.h"', None),
    # The companion's core knows no agent; an agent's folder uses only itself and the core.
    ("companion/core/session_follower.cpp", '#include "companion/copilot/copilot_folder.h"', "core knows no agent"),
    ("companion/core/agent_row.h", '#include "companion/gemini/gemini_source.h"', "core knows no agent"),
    ("companion/codex/codex_source.cpp", '#include "companion/copilot/session_mapping.h"', "may use only itself"),
    ("companion/copilot/copilot_source.h", '#include "companion/core/session_source.h"', None),
    ("companion/claude_code/claude_transcript.cpp", '#include "companion/claude_code/claude_transcript.h"', None),
    ("companion/command_line.cpp", '#include "companion/copilot/copilot_source.h"', None),
    ("companion/remote/serve_stdio.cpp", '#include "companion/core/session_follower.h"', None),
    ("views/typography.cpp", '#include "platform/ui/pango/font_configuration.h"', "reached only through"),
    ("platform/widgetkit/widget_render.cpp", '#include "platform/ui/pango/text_layout_cache.h"', "reached only through"),
    ("views/typography.cpp", '#include "platform/ui/pango/application_fonts.h"', None),
    ("host/logic/row_reading.h", '#include "platform/ui/layout/laid_out_node.h"', "not its layout layer"),
    ("host/logic/row_reading.cpp", '#include "platform/ui/text/text_measurer.h"', "not its text layer"),
    ("host/cli/render_commands.cpp", '#include "platform/ui/pango/application_fonts.h"', "not its pango layer"),
    ("host/logic/row_reading.h", '#include "platform/ui/output/accessibility_tree.h"', None),
    ("platform/widgetkit/widget_render.cpp", '#include "platform/ui/pango/pango_text.h"', None),
    # The host's folders: logic at the bottom, the command line and the desktop beside each other on it,
    # the programs' mains on top.
    ("host/logic/placement.cpp", '#include "host/desktop/desktop_layer.h"', "host/logic may not use host/desktop"),
    ("host/logic/debounce.cpp", '#include "host/cli/common_options.h"', "host/logic may not use host/cli"),
    ("host/logic/settings_file.h", '#include "host/programs/main.h"', "host/logic may not use host/programs"),
    ("host/cli/run_command.cpp", '#include "host/desktop/desktop_host.h"', "host/cli may not use host/desktop"),
    ("host/desktop/desktop_host.cpp", '#include "host/cli/common_options.h"', "host/desktop may not use host/cli"),
    ("host/desktop/widget_window.cpp", '#include "extension/brellan_widget_bundle.h"',
     "host/desktop may not use extension"),
    ("host/logic/row_reading.cpp", '#include "views/widget_view.h"', "host/logic may not use views"),
    # The desktop host knows the widget only through its declaration.
    ("host/desktop/desktop_host.cpp", '#include "store/snapshot_store.h"', "host/desktop may not use store"),
    ("host/desktop/widget_instance.cpp", '#include "views/widget_inputs.h"', "host/desktop may not use views"),
    ("host/desktop/widget_instance.cpp", '#include "platform/widgetkit/relative_time.h"', None),
    ("host/desktop/desktop_host.cpp", '#include "host/logic/placement.h"', None),
    ("host/cli/bar_follow.h", '#include "host/logic/container_watch.h"', None),
    ("host/programs/brellan_widget_main.cpp", '#include "host/desktop/desktop_host.h"', None),
    ("host/programs/brellan_widget_main.cpp", '#include "extension/brellan_widget_bundle.h"', None),
    # The outside libraries.
    ("views/typography.cpp", "#include <fontconfig/fontconfig.h>", "text engine is reached only"),
    ("platform/ui/layout/leaf_layout.cpp", "#include <pango/pangocairo.h>", "text engine is reached only"),
    ("platform/ui/paint/damage.cpp", "#include <cairo.h>", "Cairo is reached only"),
    ("views/row.cpp", "#include <cairo-svg.h>", "Cairo is reached only"),
    ("host/cli/render.cpp", "#include <gtk/gtk.h>", "GTK is reached only from host/desktop"),
    ("platform/widgetkit/widget_render.cpp", "#include <gdk/gdk.h>", "GTK is reached only from host/desktop"),
    ("platform/ui/pango/font_resolver.cpp", "#include <pango/pangofc-fontmap.h>", None),
    ("platform/ui/backend/image_output.cpp", "#include <cairo-pdf.h>", None),
    ("platform/widgetkit/widget_render.h", "#include <cairo.h>", None),
    ("host/desktop/widget_window.h", "#include <gtk/gtk.h>", None),
    ("host/logic/container_watch.cpp", "#include <sys/inotify.h>", "inotify is reached only through"),
    ("companion/core/session_follower.cpp", "#include <sys/inotify.h>", "inotify is reached only through"),
    ("platform/foundation/inotify_reader.h", "#include <sys/inotify.h>", None),
    # Tests and benchmarks include what they test.
    ("tests/ui/text_test.cpp", "#include <pango/pangocairo.h>", None),
    ("bench/companion_bench.cpp", "#include <sys/inotify.h>", None),
    ("bench/toolkit_bench.cpp", '#include "platform/ui/pango/pango_text.h"', None),
]


def plant(root, path, line):
    file = pathlib.Path(root) / path
    file.parent.mkdir(parents=True, exist_ok=True)
    file.write_text(f"#pragma once\n{line}\n#include <vector>\n")


class CheckIncludesTest(unittest.TestCase):
    def test_each_planted_include_is_judged_by_its_rule(self):
        for path, line, expected in CASES:
            with self.subTest(path=path, include=line), tempfile.TemporaryDirectory() as root:
                plant(root, path, line)
                problems = check_includes.check(root)
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(f"{path}:2: ", problems[0])
                    self.assertIn(expected, problems[0])

    def test_a_host_source_outside_the_libraries_folders_is_reported(self):
        for path in ("host/main.cpp", "host/shared/thing.h"):
            with self.subTest(path=path), tempfile.TemporaryDirectory() as root:
                plant(root, path, "#include <string>")
                problems = check_includes.check(root)
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(f"{path}: is in no host library's folder"), problems)

    def test_a_host_source_never_reaches_the_laid_out_tree_through_other_headers(self):
        node = "platform/ui/layout/laid_out_node.h"
        # (files of the planted tree as (path, its includes), the reports expected as (source line, via))
        cases = [
            ([("platform/widgetkit/widget_render.h", [node]),
              ("host/desktop/frame_render.h", ["platform/widgetkit/widget_render.h"]),
              ("host/desktop/widget_instance.h", ["host/desktop/frame_render.h"])],
             [("host/desktop/frame_render.h:2:", "platform/widgetkit/widget_render.h -> " + node)]),
            ([("platform/ui/output/tree_dump.h", [node]),
              ("platform/widgetkit/retained_picture.h", ["platform/ui/output/tree_dump.h"]),
              ("host/cli/render_commands.cpp", ["platform/widgetkit/retained_picture.h"])],
             [("host/cli/render_commands.cpp:2:",
               "platform/widgetkit/retained_picture.h -> platform/ui/output/tree_dump.h -> " + node)]),
            # Headers that include each other, none of them the layout's: nothing, and the search ends.
            ([("platform/widgetkit/a.h", ["platform/widgetkit/b.h"]),
              ("platform/widgetkit/b.h", ["platform/widgetkit/a.h"]),
              ("host/desktop/uses.cpp", ["platform/widgetkit/a.h"])], []),
            # The toolkit's output and widgetkit may include the layout; only the host is held to it.
            ([("platform/widgetkit/widget_render.cpp", ["platform/widgetkit/widget_render.h"]),
              ("platform/widgetkit/widget_render.h", [node])], []),
        ]
        for files, expected in cases:
            with self.subTest(files=files), tempfile.TemporaryDirectory() as root:
                plant(root, node, "struct LaidOutNode {};")
                for path, targets in files:
                    plant(root, path, "\n".join(f'#include "{target}"' for target in targets))
                problems = check_includes.check(root)
                self.assertEqual(len(problems), len(expected), problems)
                for problem, (where, via) in zip(problems, expected):
                    self.assertTrue(problem.startswith(where), problem)
                    self.assertIn(f"({via})", problem)
                    self.assertIn("only through the toolkit's output stage", problem)

    def test_the_program_exits_1_on_a_planted_violation_and_0_without_it(self):
        script = HERE / "check_includes.py"
        with tempfile.TemporaryDirectory() as root:
            plant(root, "platform/ui/layout/layout.h", '#include "platform/ui/view/view.h"')
            clean = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
            self.assertEqual((clean.returncode, clean.stdout), (0, ""))
            plant(root, "platform/ui/view/environment.h", '#include "platform/ui/layout/layout.h"')
            broken = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
            self.assertEqual(broken.returncode, 1)
            self.assertEqual(broken.stdout.splitlines(),
                             ['platform/ui/view/environment.h:2: includes "platform/ui/layout/layout.h": '
                              "the toolkit layer view is below layout"])


if __name__ == "__main__":
    unittest.main()
