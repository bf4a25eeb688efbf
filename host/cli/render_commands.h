#pragma once
// `brellan-widget render` and `brellan-widget tree`: one entry drawn, or laid out, as the host would:
// the entry and its content come from the widget's declaration.

#include <CLI/CLI.hpp>

#include "platform/widgetkit/widget_configuration.h"

namespace brellan::host {

// `widget` must outlive the parse: the commands run in its callbacks.
void addRenderCommand(CLI::App& app, const widgetkit::WidgetConfiguration& widget);
void addTreeCommand(CLI::App& app, const widgetkit::WidgetConfiguration& widget);

}  // namespace brellan::host
