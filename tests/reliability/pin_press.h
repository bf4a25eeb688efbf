#pragma once
// One pin press as the widget makes it (the toggle-pin intent's perform), run to its end.

#include <filesystem>
#include <string>

namespace brellan::reliability {

void pressPin(const std::filesystem::path& container, const std::string& sessionID);

// Presses from `presserCount` pressers at once, presser p pressing sessions p, p + n, p + 2n, ...
// (mod `sessionCount`, ids from sessionID()) `pressesEach` times: each presser a pin_loop process
// (`pinLoop`) running `widget pin`, or, when `pinLoop` is empty, a thread of this process running
// the intent. Empty when every press went through; otherwise what the failing presser printed.
std::string pressConcurrently(const std::string& pinLoop, const std::string& widget,
                              const std::filesystem::path& container, int sessionCount, int presserCount,
                              int pressesEach);

}  // namespace brellan::reliability
