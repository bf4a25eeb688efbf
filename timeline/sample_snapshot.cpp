/*
 * Builds three fixed sessions, one each needing input, working and idle, and keeps one copy of
 * them for the whole process. The copy's times stay those of the first call, so its sessions look
 * older the longer the process runs.
 */
#include "timeline/sample_snapshot.h"

#include <utility>

namespace brellan {

namespace {

WidgetSnapshot::Session sampleSession(const char* id, const char* title, const char* repo, SessionStatus status,
                                      const char* activity, std::optional<std::string> question, std::int64_t done,
                                      std::int64_t total, foundation::Date updatedAt) {
  WidgetSnapshot::Session session;
  session.id = id;
  session.title = title;
  session.repo = repo;
  session.status = status;
  session.activity = activity;
  session.question = std::move(question);
  session.done = done;
  session.total = total;
  session.updatedAt = updatedAt;
  return session;
}

}  // namespace

WidgetSnapshot makeSampleSnapshot(foundation::Date now, foundation::Date savedAt) {
  WidgetSnapshot sample;
  // Offsets are in seconds: the last session, at now - 900, reads as 15 minutes old. The ids must
  // differ, since the list layout identifies rows by them, and the small layout shows the first
  // session's title.
  sample.sessions = {
      sampleSession("1", "Redesign onboarding flow", "web-app", SessionStatus::needsInput, "Needs you",
                    "Should the skip button stay?", 3, 5, now - 60),
      sampleSession("2", "Fix dark mode colours", "design-system", SessionStatus::working, "Editing files", std::nullopt, 1, 4,
                    now - 20),
      sampleSession("3", "Update README", "docs", SessionStatus::idle, "Done", std::nullopt, 2, 2, now - 900),
  };
  sample.savedAt = savedAt;
  return sample;
}

const WidgetSnapshot& sampleSnapshot(const foundation::Clock& clock) {
  // A function-local static is made exactly once, even when first calls race.
  static const WidgetSnapshot sample = [&clock] {
    // The clock is used only while this initializer runs, so the kept sample holds no reference to
    // it.
    const foundation::Date now = clock.now();
    // savedAt is read from the clock after the sessions are made.
    WidgetSnapshot made = makeSampleSnapshot(now, now);
    made.savedAt = clock.now();
    return made;
  }();
  return sample;
}

}  // namespace brellan
