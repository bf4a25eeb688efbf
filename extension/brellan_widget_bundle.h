#pragma once
// The extension's bundle: it offers the host exactly one widget.

#include "extension/brellan_sessions_widget.h"
#include "platform/widgetkit/widget_bundle.h"

namespace brellan {

struct BrellanWidgetBundle : widgetkit::WidgetBundle<BrellanWidgetBundle> {
  widgetkit::WidgetBundleDeclaration body() const { return widgetkit::widgets(BrellanSessionsWidget{}); }
};

}  // namespace brellan
