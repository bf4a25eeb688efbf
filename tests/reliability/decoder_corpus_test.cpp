// The fuzzers' properties over their seed corpus and over every input they (or the hostile-file
// table) found, in every build, so that a decoder change that breaks one fails CI without fuzzing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/decoder_properties.h"
#include "fuzz/event_decoder_property.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability {
namespace {

namespace fs = std::filesystem;

struct CorpusFolder {
  const char* target;
  std::optional<std::string> (*violation)(std::string_view text);
  bool (*decodes)(std::string_view text);
  bool found;  // found inputs: refused texts, but those named accepted-* must decode
  const char* folder;
};

bool snapshotDecodes(std::string_view text) { return decodeSnapshot(text).has_value(); }
bool actionsDecodes(std::string_view text) { return decodeActions(text).has_value(); }
// An event decoder's finding is one line.
bool eventDecodes(std::string_view line) { return companion::EventDecoder().decode(line).has_value(); }

const CorpusFolder corpusFolders[] = {
    {"snapshot_decoder", fuzz::snapshotViolation, snapshotDecodes, false, "corpus"},
    {"actions_decoder", fuzz::actionsViolation, actionsDecodes, false, "corpus"},
    {"event_decoder", fuzz::eventDecoderViolation, eventDecodes, false, "corpus"},
    {"snapshot_decoder", fuzz::snapshotViolation, snapshotDecodes, true, "findings"},
    {"actions_decoder", fuzz::actionsViolation, actionsDecodes, true, "findings"},
    {"event_decoder", fuzz::eventDecoderViolation, eventDecodes, true, "findings"},
};

class DecoderCorpus : public ::testing::TestWithParam<CorpusFolder> {};

TEST_P(DecoderCorpus, EveryInputKeepsTheRoundTripProperty) {
  const CorpusFolder& corpus = GetParam();
  const fs::path folder = fs::path(BRELLAN_SOURCE_DIR) / "fuzz" / corpus.folder / corpus.target;
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string text = readBytes(entry.path()).value();
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(corpus.violation(text), std::nullopt);
    if (corpus.found) {
      EXPECT_EQ(corpus.decodes(text), entry.path().filename().string().starts_with("accepted-"));
    }
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}

INSTANTIATE_TEST_SUITE_P(Folders, DecoderCorpus, ::testing::ValuesIn(corpusFolders), [](const auto& info) {
  return std::string(info.param.target) + "_" + info.param.folder;
});

}  // namespace
}  // namespace brellan::reliability
