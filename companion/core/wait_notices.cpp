/*
 * Compares each snapshot's waiting sessions with the set kept from the one before, and words a
 * notice for those that are new in it. The texts are flattened to one line and shortened on the
 * way.
 */
#include "companion/core/wait_notices.h"

#include "model/session_machine.h"

namespace brellan::companion {

std::vector<WaitNotice> WaitTransitions::next(const std::vector<WidgetSnapshot::Session>& sessions) {
  std::vector<WaitNotice> notices;
  std::set<std::string> waiting;
  for (const auto& session : sessions) {
    if (session.status != SessionStatus::needsInput) continue;
    if (!waiting.insert(session.id).second) continue;  // an id listed twice tells once
    if (primed_ && !waiting_.count(session.id)) {
      // A session of another machine says which: the user has to go there to answer it.
      const auto machine = machineOf(session);
      notices.push_back(WaitNotice{session.id, noticeLine(session.title) + (machine ? " · on " + noticeLine(*machine, 64) : ""),
                                   noticeLine(session.question.value_or(session.activity))});
    }
  }
  // Replaced whole, not added to: a session that stopped waiting or left the list is forgotten, so
  // its next wait gives a notice again.
  waiting_ = std::move(waiting);
  primed_ = true;
  return notices;
}

std::string noticeLine(const std::string& text, std::size_t limit) {
  std::string line;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    const bool continuation = (byte & 0xC0) == 0x80;
    if (!continuation) {
      // Checked only where a character starts, so the last counted character still gets its
      // remaining bytes.
      if (characters == limit) {
        line += "\u2026";
        break;
      }
      ++characters;
    }
    line += (byte == '\n' || byte == '\r' || byte == '\t') ? ' ' : text[i];
  }
  return line;
}

}  // namespace brellan::companion
