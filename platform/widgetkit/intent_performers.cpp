/*
 * Keeps performers in a map keyed by action name, built up by copying, and starts an intent's work
 * by looking its name up there.
 */
#include "platform/widgetkit/intent_performers.h"

namespace brellan::widgetkit {

IntentPerformers IntentPerformers::add(std::string actionName, Perform perform) const {
  IntentPerformers more = *this;
  // Adding a name again replaces its earlier performer, in the copy only.
  more.performers_[std::move(actionName)] = std::move(perform);
  return more;
}

bool IntentPerformers::canPerform(const AppIntent& intent) const { return performers_.contains(intent.actionName()); }

std::optional<std::future<IntentResult>> IntentPerformers::perform(const AppIntent& intent,
                                                                   const IntentRunContext& context) const {
  const auto found = performers_.find(intent.actionName());
  // A name registered with an empty function also gives none, since calling it would throw
  // std::bad_function_call.
  if (found == performers_.end() || !found->second) return std::nullopt;
  return found->second(intent, context);
}

}  // namespace brellan::widgetkit
