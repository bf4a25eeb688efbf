#pragma once
// What the sources that find their agent's sessions by listing its folder share: the folder, /proc
// (or a test's stand-in for it), when to list again, and the one line about a folder that cannot be
// read. A source notes that a listing is due (a folder changed), and update() lists when one is.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "companion/core/agent_row.h"
#include "companion/core/session_source.h"

namespace brellan::companion {

class ListedFolderSource : public SessionSource {
 public:
  const std::filesystem::path& root() const final { return root_; }
  std::optional<std::uint64_t> foldersVersion() const final { return listings_; }
  std::string problem() const final { return problem_; }

 protected:
  ListedFolderSource(std::filesystem::path root, std::filesystem::path procRoot)
      : root_(std::move(root)), procRoot_(std::move(procRoot)) {}

  // Entries came or went, or a folder changed: the next update lists the folders again.
  void listAgain() { listAgain_ = true; }
  // Whether this update lists: the first, one after listAgain(), and every one that reads everything.
  bool listingDue(bool everything) const { return !listed_ || listAgain_ || everything; }
  // Counts a listing about to be made (the watched folders may differ after it).
  void startListing() {
    listed_ = true;
    listAgain_ = false;
    ++listings_;
  }

  // The line about the agent's folder that exists but cannot be listed; `whose`: "Codex's" and the like.
  static std::string cannotRead(std::string_view whose, const std::filesystem::path& folder) {
    return "brellan-companion: " + std::string(whose) + " folder " + folder.string() + " cannot be read; its sessions are skipped";
  }

  std::filesystem::path root_;
  std::filesystem::path procRoot_;
  mutable RepositoryCache repositories_;
  std::string problem_;

 private:
  bool listed_ = false;
  bool listAgain_ = true;
  std::uint64_t listings_ = 0;  // each listing may find other folders
};

}  // namespace brellan::companion
