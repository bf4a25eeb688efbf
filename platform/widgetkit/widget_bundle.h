#pragma once
// A widget bundle: the program's list of widgets. A host program's main hands the bundle's
// declaration to the host, which runs the program from there (here: the command line, with `run`
// for the desktop).
//
//   struct MyBundle : WidgetBundle<MyBundle> { auto body() const { return widgets(MyWidget{}); } };

#include <tuple>

#include "platform/widgetkit/widget_configuration.h"

namespace brellan::widgetkit {

template <class... Widget>
WidgetBundleDeclaration widgets(const Widget&... widget) {
  return WidgetBundleDeclaration{{widget.body().erased()...}};
}

template <class Bundle>
struct WidgetBundle {};

}  // namespace brellan::widgetkit
