#pragma once
// Copilot CLI changes what it writes from one version to the next. The companion's rules are
// checked against the versions the conformance suite runs (tests/conformance/copilot-versions.txt);
// a session written by a newer one may hold what the rules do not know yet.

#include <optional>
#include <string>
#include <string_view>

namespace brellan::companion {

// The newest Copilot CLI version the conformance suite was run with.
std::string_view newestTestedCopilotVersion();

// Orders "1.0.102"-style versions by their numbers (a pre-release suffix is left out); false
// when either is not such a version.
bool isNewerVersion(std::string_view version, std::string_view than);

// The one line to say on stderr when `newestSeen` is newer than the newest tested, else absent.
std::optional<std::string> formatDriftWarning(std::string_view newestSeen);

}  // namespace brellan::companion
