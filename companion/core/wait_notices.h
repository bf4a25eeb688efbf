#pragma once
// Which sessions started waiting for the user between two snapshots, and what their desktop
// notification says. Pure: the sending is wait_notifier.h's.

#include <set>
#include <string>
#include <vector>

#include "model/widget_snapshot.h"

namespace brellan::companion {

struct WaitNotice {
  std::string sessionID;
  std::string summary;  // the session's title (and "· on NAME" for another machine's session)
  std::string body;     // its question, else its activity; plain text
};

// Follows the sessions snapshot by snapshot: a session that turns "needsInput" gives one notice, and
// no other until it has stopped waiting and started again. The first snapshot only sets what waits
// already (a restarted companion repeats no wait it may have told of before).
class WaitTransitions {
 public:
  std::vector<WaitNotice> next(const std::vector<WidgetSnapshot::Session>& sessions);

 private:
  bool primed_ = false;
  std::set<std::string> waiting_;
};

// A session text as one line of at most `limit` characters (UTF-8 kept whole): notification servers
// show a line or two, and a session's texts come from files the companion does not control.
std::string noticeLine(const std::string& text, std::size_t limit = 300);

}  // namespace brellan::companion
