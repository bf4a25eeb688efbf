#pragma once
// Small helpers the reliability tests share: a scratch container folder, whole-file access that
// does not go through the seam under test, and the 20-session snapshot the stress tests press on.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "model/widget_snapshot.h"
#include "tests/support/temp_folder.h"

namespace brellan::reliability {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
using ScratchFolder = testing::TempFolder;

inline void writeBytes(const std::filesystem::path& file, std::string_view bytes) { testing::writeFile(file, bytes); }
// Absent when the file cannot be read (missing, a folder).
std::optional<std::string> readBytes(const std::filesystem::path& file);
// The names in a folder; empty when it cannot be listed.
std::set<std::string> folderNames(const std::filesystem::path& folder);
// Names in the folder other than the two shared files and their lock file: left-over temporaries.
std::set<std::string> strayNames(const std::filesystem::path& folder);

// What lies at a path, for comparing before and after: a file's bytes, a folder's names and
// what each holds, or that nothing is there.
std::string fingerprint(const std::filesystem::path& path);

// `count` sessions with ids "session-00", "session-01", ...; `pinned` absent on every session,
// an unknown key at both levels so that write-backs show they keep them.
WidgetSnapshot pressSnapshot(int count = 20);
std::string sessionID(int index);

}  // namespace brellan::reliability
