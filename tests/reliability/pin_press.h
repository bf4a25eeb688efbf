#pragma once
// One pin press as the widget makes it (the toggle-pin intent's perform), run to its end.

#include <filesystem>
#include <string>

namespace brellan::reliability {

void pressPin(const std::filesystem::path& container, const std::string& sessionID);

}  // namespace brellan::reliability
