#pragma once
// How a widget's intents are performed, by intent name: the widget's declaration registers a performer
// for each intent its buttons carry, and the host runs a pressed button's intent through them.

#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>

#include "platform/widgetkit/app_intent.h"

namespace brellan::widgetkit {

class IntentPerformers {
 public:
  // Starts the intent's work and returns at once; the future is ready when the work is done. A
  // performer never fails: its future always holds a result.
  using Perform = std::function<std::future<IntentResult>(const AppIntent& intent, const IntentRunContext& context)>;

  IntentPerformers add(std::string actionName, Perform perform) const;

  bool canPerform(const AppIntent& intent) const;
  // The intent's work started by its performer; none when no performer has the intent's name.
  std::optional<std::future<IntentResult>> perform(const AppIntent& intent, const IntentRunContext& context) const;

 private:
  std::map<std::string, Perform, std::less<>> performers_;
};

}  // namespace brellan::widgetkit
