#pragma once
// Whether the Inter faces are in the resources folder. The faces are committed resources; the golden
// tests check for them first, because without them every text golden would differ for a dull reason.

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/resource_bundle.h"
#include "views/typography.h"

namespace brellan::testsupport {

inline ::testing::AssertionResult interFacesBundled() {
  const auto bundle = foundation::ResourceBundle::main();
  for (auto weightName : interWeightNames) {
    const std::string resource = "Inter-" + std::string(weightName);
    if (!bundle.urlForResource(resource, "ttf").has_value()) {
      return ::testing::AssertionFailure() << resource << " missing from " << bundle.folder();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace brellan::testsupport
