#pragma once
// `brellan-widget run`: the bundle's widget on the desktop.

#include <CLI/CLI.hpp>

#include "platform/widgetkit/widget_configuration.h"

namespace brellan::host {

// `bundle` must outlive the parse: the command runs in its callback.
void addRunCommand(CLI::App& app, const widgetkit::WidgetBundleDeclaration& bundle);

}  // namespace brellan::host
