#pragma once
// The host's entry, which a widget bundle's main hands its declaration to. The host program
// (the brellan-widget command line) defines it.

#include "platform/widgetkit/widget_configuration.h"

namespace brellan::widgetkit {

int hostMain(const WidgetBundleDeclaration& bundle, int argc, char** argv);

}  // namespace brellan::widgetkit
