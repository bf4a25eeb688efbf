#pragma once
// A parameter of an app intent: a title for the host and a value that may not be set yet.

#include <optional>
#include <string>
#include <utility>

namespace brellan::widgetkit {

template <class T>
class IntentParameter {
 public:
  explicit IntentParameter(std::string title) : title_(std::move(title)) {}

  const std::string& title() const { return title_; }
  const std::optional<T>& value() const { return value_; }
  void setValue(T value) { value_ = std::move(value); }

 private:
  std::string title_;
  std::optional<T> value_;
};

}  // namespace brellan::widgetkit
