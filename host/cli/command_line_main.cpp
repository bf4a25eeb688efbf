// The entry of brellan-widget, the command-line program: every subcommand runs here, without GTK,
// and `run` hands over to the desktop host program.

#include "host/cli/desktop_program.h"
#include "host/cli/run_command.h"
#include "platform/widgetkit/host_main.h"

namespace brellan::widgetkit {

int hostMain(const WidgetBundleDeclaration& bundle, int argc, char** argv) {
  return host::runBundleCommandLine(bundle, argc, argv,
                                    [argv](const WidgetConfiguration&, const host::CommonOptions&,
                                           const host::RunOptions&) { return host::execDesktopProgram(argv); });
}

}  // namespace brellan::widgetkit
