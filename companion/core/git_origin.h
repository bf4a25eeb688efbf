#pragma once
// The repository a working folder belongs to, from its .git/config read directly: git is never run
// (a repository's config can make git run programs of its own).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brellan::companion {

// The URL of the "origin" remote in a git config file's text; absent when none is given.
std::optional<std::string> originURLInConfig(std::string_view config);

// The origin URL of the repository holding `folder`: the nearest .git folder (or a .git file's
// "gitdir:") up from it, at most 64 levels, each config read up to 64 KiB. Absent when none tells.
std::optional<std::string> originURLOf(const std::filesystem::path& folder);

// "owner/name" of a repository URL (https, ssh, scp-like "git@host:owner/name.git"); empty when the
// URL names no such path.
std::string ownerAndNameOf(std::string_view url);

// The last part of "owner/name" or of a folder's path, trailing slashes ignored.
std::string lastPartOf(std::string_view text);

}  // namespace brellan::companion
