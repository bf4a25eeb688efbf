#pragma once
// The widget's reader of both files, on simdjson's On-Demand front end: the rules and the records of
// the reference reader (strict_json.h), at simdjson's speed. snapshot_json.h and actions_json.h are
// the way in; these are for the tests and benchmarks that hold it to the reference.

#include <optional>
#include <string>
#include <string_view>

#include "model/widget_actions.h"
#include "model/widget_snapshot.h"

namespace brellan {

std::optional<WidgetSnapshot> onDemandDecodeSnapshot(std::string_view text);
// The same, reading the text in place, without a padded copy, when the string's buffer has room for
// simdjson's padding after it (foundation::readWholeFile leaves that room).
std::optional<WidgetSnapshot> onDemandDecodeSnapshot(const std::string& text);
std::optional<WidgetActions> onDemandDecodeActions(std::string_view text);

// The simdjson kernel that runs the first pass over the text and unescapes its strings, chosen by
// simdjson at run time for this CPU ("icelake", "haswell", "westmere", "fallback"). The On-Demand
// front end around it is compiled in, for the CPU the build targets (see docs/json-library.md).
std::string simdjsonKernel();

}  // namespace brellan
