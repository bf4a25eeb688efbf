#pragma once
// The D-Bus name under which one `run` is the only one: a second `run` for the same widgets (the same
// families, in the same order, on the same shared folder) finds the first under it and hands over.

#include <string>
#include <vector>

#include "platform/ui/view/environment_values.h"

namespace brellan::host {

inline constexpr const char* applicationIdBase = "org.brellan.Widget";

// applicationIdBase, then one element per family, then a digest of the folder, e.g.
// "org.brellan.Widget.systemMedium.systemLarge.f3a9c1d20b7e"; always a valid application id.
std::string applicationId(const std::vector<ui::WidgetFamily>& families, const std::string& containerFolder);

}  // namespace brellan::host
