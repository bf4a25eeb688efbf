#include "extension/brellan_widget_bundle.h"

// The program's entry runs the bundle's main, which hands the widget's declaration to the host.
int main(int argc, char** argv) { return brellan::BrellanWidgetBundle::main(argc, argv); }
