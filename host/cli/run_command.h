#pragma once
// `brellan-widget run`: the bundle's widget on the desktop.

#include <CLI/CLI.hpp>

#include <functional>

#include "host/cli/common_options.h"
#include "host/logic/run_options.h"
#include "platform/widgetkit/widget_configuration.h"

namespace brellan::host {

// What `run` does once its command line has been read and checked, returning the exit status: in
// brellan-widget it hands the whole command line to brellan-widget-desktop, which reads it again and
// shows the widget in its own process.
using DesktopRunner =
    std::function<int(const widgetkit::WidgetConfiguration&, const CommonOptions&, const RunOptions&)>;

// `bundle` must outlive the parse: the command runs in its callback.
void addRunCommand(CLI::App& app, const widgetkit::WidgetBundleDeclaration& bundle, DesktopRunner runner);

// The body of both programs' main: the command line with `run` for the bundle's widget, ending in one
// line on stderr when memory or another resource runs out.
int runBundleCommandLine(const widgetkit::WidgetBundleDeclaration& bundle, int argc, char** argv,
                         const DesktopRunner& runner);

}  // namespace brellan::host
