#pragma once
// What a second `run` for the same widgets hands to the one already running: the options it may
// change in place (placement, settings file, scheme, mode), as a D-Bus dictionary (a{sv}). The families
// and the shared folder pick the running instance, so they are the same on both sides; --preview and
// --debug-dump stay as the first run was started.

#include <glib.h>

#include "host/logic/run_options.h"

namespace brellan::host {

// A floating a{sv}; the settings path is made absolute, since the receiver has another working folder.
GVariant* handedOptions(const RunOptions& options);

// `current` with the handed options in place of its own: an option the second run did not give is
// unset here too (back to the settings file or the default). A value that does not parse is dropped.
RunOptions adoptHandedOptions(RunOptions current, GVariant* handed);

}  // namespace brellan::host
