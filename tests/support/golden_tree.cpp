/*
 * Compares a JSON tree with a stored golden by value, so the layout of the golden's text does not
 * matter. The update switch and the base folder are shared with the image goldens. A mismatch
 * saves the actual tree and reports a shortened JSON patch.
 */
#include "tests/support/golden_tree.h"

#include "tests/support/golden_image.h"

#include <fstream>
#include <sstream>
#include <string>

namespace brellan::testsupport {

namespace {

std::string pretty(const nlohmann::json& json) { return json.dump(1) + "\n"; }

// Creates the folder first, so the first golden can be written into a tree that has none.
bool write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

::testing::AssertionResult matchesTreeGolden(const nlohmann::json& actual, std::string_view goldenName) {
  const auto directory = goldenDirectory() / "trees";
  const auto goldenPath = directory / (std::string(goldenName) + ".json");
  const auto actualPath = directory / (std::string(goldenName) + ".actual.json");
  if (updateRequested()) {
    std::filesystem::remove(actualPath);
    if (!write(goldenPath, pretty(actual))) return ::testing::AssertionFailure() << "cannot write " << goldenPath;
    return ::testing::AssertionSuccess();
  }
  std::ifstream in(goldenPath, std::ios::binary);
  if (!in) {
    return ::testing::AssertionFailure() << "no golden " << goldenPath << " (run with BRELLAN_UPDATE_GOLDENS=1)";
  }
  // Parsing without exceptions turns a malformed golden into a discarded value, which goes on to
  // the mismatch report.
  const nlohmann::json golden = nlohmann::json::parse(in, nullptr, false);
  if (golden == actual) {
    // Clears what an earlier mismatch left.
    std::filesystem::remove(actualPath);
    return ::testing::AssertionSuccess();
  }
  write(actualPath, pretty(actual));
  // A JSON patch from the golden to the actual tree names each differing value by its path.
  const nlohmann::json patch = nlohmann::json::diff(golden, actual);
  std::ostringstream shown;
  // Keeps the message short: of 15 operations, 12 are printed, followed by "3 more".
  for (std::size_t i = 0; i < patch.size() && i < 12; ++i) shown << "\n  " << patch[i].dump();
  if (patch.size() > 12) shown << "\n  … " << patch.size() - 12 << " more";
  return ::testing::AssertionFailure() << goldenName << " differs from its golden (actual written to " << actualPath
                                       << "; BRELLAN_UPDATE_GOLDENS=1 accepts it):" << shown.str();
}

}  // namespace brellan::testsupport
