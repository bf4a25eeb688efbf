#pragma once
// The user's home folder and the XDG base folders below it, found the way GLib, the XDG rule and
// the shells find them, so that the widget, its settings and the companion app agree on every
// folder derived from them.

#include <filesystem>
#include <optional>

namespace brellan::foundation {

// $HOME when it is set to an absolute path; otherwise the password database's entry for the user.
// Absent when neither gives an absolute path.
std::optional<std::filesystem::path> homeFolder();

// The XDG base folder named by `variable` (for example XDG_DATA_HOME) when it holds an absolute
// path, otherwise <homeFolder()>/<belowHome> (for example .local/share). Absent without a home.
std::optional<std::filesystem::path> xdgBaseFolder(const char* variable, const char* belowHome);

}  // namespace brellan::foundation
