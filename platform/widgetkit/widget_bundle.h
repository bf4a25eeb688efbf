#pragma once
// A widget bundle: the program's list of widgets. `Bundle::main` hands the declaration to the host,
// which runs the program from there (here: the command line, with `run` for the desktop).
//
//   struct MyBundle : WidgetBundle<MyBundle> { auto body() const { return widgets(MyWidget{}); } };

#include <tuple>

#include "platform/widgetkit/host_main.h"
#include "platform/widgetkit/widget_configuration.h"

namespace brellan::widgetkit {

template <class... Widget>
WidgetBundleDeclaration widgets(const Widget&... widget) {
  return WidgetBundleDeclaration{{widget.body().erased()...}};
}

template <class Bundle>
struct WidgetBundle {
  static int main(int argc, char** argv) { return hostMain(Bundle{}.body(), argc, argv); }
};

}  // namespace brellan::widgetkit
