// The entry of brellan-widget-desktop, the desktop host program that `brellan-widget run` hands its
// command line to. It reads the same command line and shows the widget in this process.

#include "host/cli/common_options.h"
#include "host/cli/run_command.h"
#include "host/desktop/desktop_host.h"
#include "platform/widgetkit/host_main.h"

namespace brellan::widgetkit {

int hostMain(const WidgetBundleDeclaration& bundle, int argc, char** argv) {
  return host::runBundleCommandLine(
      bundle, argc, argv,
      [](const WidgetConfiguration& widget, const host::CommonOptions& common, const host::RunOptions& options) {
        return host::runOnDesktop(widget, HostServices{host::makeClock(common), host::makeContainer(common)}, options);
      });
}

}  // namespace brellan::widgetkit
