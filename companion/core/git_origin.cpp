/*
 * Finds the origin URL of the repository a folder lies in by reading git's files directly, and
 * cuts names out of URLs and paths. originURLOf climbs from the folder to the nearest .git,
 * follows a pointer file to the folder that holds the config, and gives that text to
 * originURLInConfig. ownerAndNameOf and lastPartOf work on text alone and never touch the disk.
 */
#include "companion/core/git_origin.h"

#include <algorithm>
#include <cctype>

#include "companion/core/appended_lines.h"

namespace brellan::companion {
namespace {

constexpr std::size_t maxConfigBytes = 64 * 1024;
constexpr int maxLevels = 64;

// Gives a view into `text`, so the text must outlive it. The casts matter because isspace is
// undefined for negative char values.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

// The first url that is not empty in an origin section wins, even when the section appears more
// than once.
std::optional<std::string> originURLInConfig(std::string_view config) {
  bool inOrigin = false;
  while (!config.empty()) {
    const auto newline = config.find('\n');
    std::string_view line = trimmed(config.substr(0, newline));
    config.remove_prefix(newline == std::string_view::npos ? config.size() : newline + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // [remote "origin"]: the section name is case-insensitive, the subsection is not.
      const auto close = line.find(']');
      // A header without "]" becomes empty here and so ends the origin section like any other
      // header.
      const std::string_view header = trimmed(line.substr(1, close == std::string_view::npos ? 0 : close - 1));
      const auto space = header.find_first_of(" \t");
      inOrigin = space != std::string_view::npos && lowered(header.substr(0, space)) == "remote" &&
                 trimmed(header.substr(space)) == "\"origin\"";
      continue;
    }
    if (!inOrigin) continue;
    const auto equals = line.find('=');
    // The whole key is compared, so "pushurl" does not count as "url".
    if (equals == std::string_view::npos || lowered(trimmed(line.substr(0, equals))) != "url") continue;
    std::string_view value = trimmed(line.substr(equals + 1));
    // The size check keeps a lone quote from being taken as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!value.empty()) return std::string(value);
  }
  return std::nullopt;
}

std::optional<std::string> originURLOf(const std::filesystem::path& folder) {
  // A relative folder would be looked up from this process's own working folder, so it is refused.
  if (folder.empty() || !folder.is_absolute()) return std::nullopt;
  std::filesystem::path at = folder.lexically_normal();
  for (int level = 0; level < maxLevels; ++level) {
    const std::filesystem::path dotGit = at / ".git";
    std::error_code error;
    // The link itself is looked at: a .git that is a link is neither kind below, and the climb
    // goes on.
    const auto kind = std::filesystem::symlink_status(dotGit, error).type();
    std::optional<std::filesystem::path> gitFolder;
    if (kind == std::filesystem::file_type::directory) {
      gitFolder = dotGit;
    } else if (kind == std::filesystem::file_type::regular) {
      // A worktree or submodule: "gitdir: <path>"; the origin is in the main repository's config.
      if (const auto text = readSmallFile(dotGit, 4096)) {
        std::string_view line = trimmed(*text);
        if (line.starts_with("gitdir:")) {
          std::filesystem::path target(std::string(trimmed(line.substr(7))));
          // A relative target counts from the folder that holds the .git file.
          if (target.is_relative()) target = at / target;
          gitFolder = target.lexically_normal();
          // A worktree's folder names the shared one here: /r/.git/worktrees/w with "../.." leads
          // to /r/.git. Without this file, the folder pointed to is used for its own config.
          if (const auto common = readSmallFile(*gitFolder / "commondir", 4096)) {
            std::filesystem::path base(std::string(trimmed(*common)));
            gitFolder = (base.is_relative() ? *gitFolder / base : base).lexically_normal();
          }
        }
      }
    }
    if (gitFolder) {
      // The nearest repository decides: when its config is unreadable or has no origin, the
      // folders above are not asked.
      const auto config = readSmallFile(*gitFolder / "config", maxConfigBytes);
      return config ? originURLInConfig(*config) : std::nullopt;
    }
    // The root is its own parent, so the climb must end there.
    if (at == at.root_path() || !at.has_parent_path()) break;
    at = at.parent_path();
  }
  return std::nullopt;
}

// Gives the last two parts of the path, or nothing when there are fewer: "group/sub/tool.git"
// gives "sub/tool".
std::string ownerAndNameOf(std::string_view url) {
  url = trimmed(url);
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  // After the slashes are gone, so that "tool.git/" loses its ending too.
  if (url.ends_with(".git")) url.remove_suffix(4);
  std::string_view path;
  // Looked for before a single colon, since a scheme contains one as well and would be split in
  // the wrong place.
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
    const std::string_view rest = url.substr(scheme + 3);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    path = rest.substr(slash + 1);
  } else if (const auto colon = url.find(':'); colon != std::string_view::npos) {
    path = url.substr(colon + 1);  // git@host:owner/name
  } else {
    path = url;  // a local path
  }
  const auto last = path.rfind('/');
  // A slash at position 0 leaves no owner before it, and last - 1 below would wrap around.
  if (last == std::string_view::npos || last == 0) return {};
  const auto before = path.rfind('/', last - 1);
  const std::string_view owner = path.substr(before == std::string_view::npos ? 0 : before + 1,
                                             last - (before == std::string_view::npos ? 0 : before + 1));
  const std::string_view name = path.substr(last + 1);
  if (owner.empty() || name.empty()) return {};
  return std::string(owner) + "/" + std::string(name);
}

// Slashes at the end go first, so "/work/tool/" gives "tool"; "/" alone gives an empty name.
std::string lastPartOf(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  const auto slash = text.rfind('/');
  return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

}  // namespace brellan::companion
