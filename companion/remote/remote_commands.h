#pragma once
// `brellan-companion remotes`: each remote of the settings file with the state the running
// companion last gave it (connected, retrying or failed and why), its session count and the age of
// its last line.

#include <ostream>
#include <string>

namespace brellan::companion {

// 0, or 1 when the settings file cannot be used.
int listRemotes(const std::string& settingsFile, std::ostream& out, std::ostream& err);

}  // namespace brellan::companion
