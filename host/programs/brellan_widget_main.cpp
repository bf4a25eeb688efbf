// The entry of brellan-widget, the command-line program: every subcommand runs here, without GTK,
// and `run` hands over to the desktop host program.

#include "extension/brellan_widget_bundle.h"
#include "host/cli/desktop_program.h"
#include "host/cli/run_command.h"

int main(int argc, char** argv) {
  using namespace brellan;
  return host::runBundleCommandLine(BrellanWidgetBundle{}.body(), argc, argv,
                                    [argv](const widgetkit::WidgetConfiguration&, const host::CommonOptions&,
                                           const host::RunOptions&) { return host::execDesktopProgram(argv); });
}
