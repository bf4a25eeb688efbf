#pragma once
// Where "now" comes from, so that tests and the command line can fix it.

#include "platform/foundation/date.h"

namespace brellan::foundation {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date now() const = 0;
};

class SystemClock final : public Clock {
 public:
  Date now() const override;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(Date date) : date_(date) {}
  Date now() const override { return date_; }

 private:
  Date date_;
};

}  // namespace brellan::foundation
