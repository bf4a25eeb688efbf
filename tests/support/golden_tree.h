#pragma once
// Tree-dump goldens: a laid-out tree's JSON dump compared exactly with tests/goldens/trees/<name>.json.
// On a mismatch <name>.actual.json is written beside it and the first differences are reported; with
// BRELLAN_UPDATE_GOLDENS=1 the golden is (re)written and the comparison passes.

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string_view>

namespace brellan::testsupport {

::testing::AssertionResult matchesTreeGolden(const nlohmann::json& actual, std::string_view goldenName);

}  // namespace brellan::testsupport
