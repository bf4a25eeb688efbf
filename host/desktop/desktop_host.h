#pragma once
// `brellan-widget run`: the widget on the desktop. The host drives the widget the way the platform does:
// it asks the provider for a timeline, shows each entry from its date on, asks again at the reload
// policy's date, on a reload request and when the shared files change, renders again when the colour
// scheme or a window's scale factor changes, and runs a button's intent when it is pressed.

#include "host/desktop/run_options.h"
#include "platform/widgetkit/host_services.h"
#include "platform/widgetkit/widget_configuration.h"

namespace brellan::host {

// Runs until the session ends or the process gets SIGTERM or SIGINT. Returns the exit status:
// 0 after a normal end, 1 when no display can be opened.
int runOnDesktop(const widgetkit::WidgetConfiguration& widget, const widgetkit::HostServices& services,
                 const RunOptions& options);

}  // namespace brellan::host
