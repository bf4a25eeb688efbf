// The entry of brellan-widget-desktop, the desktop host program that `brellan-widget run` hands its
// command line to. It reads the same command line and shows the widget in this process.

#include "extension/brellan_widget_bundle.h"
#include "host/cli/common_options.h"
#include "host/cli/run_command.h"
#include "host/desktop/desktop_host.h"

int main(int argc, char** argv) {
  using namespace brellan;
  return host::runBundleCommandLine(
      BrellanWidgetBundle{}.body(), argc, argv,
      [](const widgetkit::WidgetConfiguration& widget, const host::CommonOptions& common,
         const host::RunOptions& options) {
        return host::runOnDesktop(widget,
                                  widgetkit::HostServices{host::makeClock(common), host::makeContainer(common)},
                                  options);
      });
}
