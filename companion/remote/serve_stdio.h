#pragma once
// `brellan-companion serve --stdio`: follows this machine's agents exactly as `run` does, and
// instead of writing the snapshot sends it as one line on stdout each time it changes (and every
// heartbeat, so the reader can tell a quiet machine from a hung one). Each line read on stdin is one
// pin press, applied to this machine's own pin state. It ends at the end of its input, on SIGTERM,
// SIGINT or SIGHUP, and when its output is closed. It writes no snapshot, actions or status file.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "companion/core/session_sources.h"
#include "platform/foundation/clock.h"

namespace brellan::companion {

struct ServeOptions {
  std::shared_ptr<const foundation::Clock> clock;
  double recentSeconds = 24 * 3600;
  double heartbeatSeconds = 240;
  std::optional<std::filesystem::path> pinStateFile;
  std::string machine;  // the name it gives itself; its host name when empty
  AgentSources agents;  // the agents followed, as run follows them
  int input = 0;
  int output = 1;
};

// 0 when it ended as asked; 1 when it could not follow the sessions.
int serveStdio(ServeOptions& options);

}  // namespace brellan::companion
