#pragma once
// `brellan-widget run`: the widget on the desktop. The host drives the widget the way the platform does:
// it asks the provider for a timeline, shows each entry from its date on, asks again at the reload
// policy's date, when the snapshot turns out of date, on a reload request and when the shared files
// change, renders again when a relative time would read differently, when the colour scheme or a
// window's scale factor changes, and runs a button's intent when it is pressed.

#include "host/logic/run_options.h"
#include "platform/widgetkit/host_services.h"
#include "platform/widgetkit/widget_configuration.h"

namespace brellan::host {

// `run`'s exit status when no display can be opened: distinct, so that a service manager can tell it
// from a failure worth a restart (the user unit does not restart on it).
inline constexpr int noDisplayExitStatus = 3;

// Runs until the session ends or the process gets SIGTERM or SIGINT; SIGHUP reads the settings file
// and the timeline again. One run per set of widgets: when one is already running for the same
// families and shared folder, this one hands its options over to it (which applies them and reloads)
// and returns 0 at once. Returns the exit status: 0 after a normal end, noDisplayExitStatus without a
// display, 1 when the session bus refuses the application.
int runOnDesktop(const widgetkit::WidgetConfiguration& widget, const widgetkit::HostServices& services,
                 const RunOptions& options);

}  // namespace brellan::host
