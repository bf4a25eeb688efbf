#pragma once
// Copilot CLI as a source of sessions: its folder (session-state/ and the list of sessions open in
// a CLI) followed through the same seam as every other agent. Its rows are those of CopilotFolder,
// unchanged; titles and progress are read for the sessions listed alone.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "companion/copilot/copilot_folder.h"
#include "companion/core/session_source.h"

namespace brellan::companion {

class CopilotSource final : public SessionSource {
 public:
  explicit CopilotSource(std::filesystem::path home, LogReadLimits limits = {});

  CopilotFolder& folder() { return folder_; }
  const CopilotFolder& folder() const { return folder_; }
  // The newest CLI version the logs read so far tell, worked out again only after they were read.
  const std::string& newestCopilotVersion() const;

  std::string_view agent() const override;
  const std::filesystem::path& root() const override { return folder_.home(); }
  SourceCapabilities capabilities() const override { return {true, true, true, true}; }

  std::vector<std::filesystem::path> watchedFolders() const override;
  std::optional<std::uint64_t> foldersVersion() const override { return listings_; }
  void watchBeforeReading(WatchNow watch) override { watch_ = std::move(watch); }
  void noteChange(const std::filesystem::path& folder, std::string_view name) override;
  bool update(bool everything) override;

  bool hasSession(const std::string& id) const override { return folder_.hasFolder(id); }
  Liveness liveness(const std::string& id, ProcessLiveness& processes) const override;
  std::vector<WidgetSnapshot::Session> rows(ProcessLiveness& processes, foundation::Date now) const override;
  bool listsItsOwnRows() const override { return true; }
  std::vector<WidgetSnapshot::Session> listedRows(ProcessLiveness& processes, const std::set<std::string>& pinned,
                                                  const ListingRules& rules) override;
  bool needsAccess() const override { return folder_.needsAccess(); }

  std::vector<pid_t> processes() const override;
  std::uint64_t bytesRead() const override { return folder_.logBytesRead(); }

 private:
  CopilotFolder folder_;
  std::filesystem::path sessionState_;
  WatchNow watch_;
  bool rescan_ = true;
  std::uint64_t listings_ = 0;
  std::map<std::string, unsigned> parts_;  // by session id, what changed since the last update
  mutable std::optional<std::string> newestVersion_;
};

}  // namespace brellan::companion
