#pragma once
// The keys of a session's workspace.yaml that the snapshot uses.

#include <filesystem>
#include <string>

namespace brellan::companion {

struct WorkspaceFacts {
  std::string name;
  std::string summary;  // older files have it instead of `name`
  std::string repository;
  std::string gitRoot;
  std::string cwd;
  friend bool operator==(const WorkspaceFacts&, const WorkspaceFacts&) = default;
};

// Empty facts when the file is missing, unreadable, too large, a symlink, or not a YAML mapping;
// a key whose value is not a scalar counts as absent.
WorkspaceFacts readWorkspaceFile(const std::filesystem::path& file);
// The same for the file's text.
WorkspaceFacts parseWorkspace(const std::string& text);

}  // namespace brellan::companion
