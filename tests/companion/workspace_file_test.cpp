// The workspace file is read from the YAML parser's events, without a node tree: it must give what
// yaml-cpp's own loader and operator[] give, over the forms a YAML mapping can take.

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <string>

#include "companion/copilot/workspace_file.h"
#include "tests/support/temp_folder.h"

namespace brellan::companion {
namespace {

// Gives the reference answer the parser is compared with. A key that is missing, null or holds a
// collection becomes an empty string, so those cases cannot be told apart from an empty scalar.
WorkspaceFacts throughTheLoader(const std::string& text) {
  const auto scalarAt = [](const YAML::Node& root, const char* key) {
    // Lookup on a const node adds nothing to the tree; a missing key gives a node that tests
    // false. That test must come before IsScalar, which throws on such a node.
    const YAML::Node value = root[key];
    return value && value.IsScalar() ? value.Scalar() : std::string();
  };
  try {
    const YAML::Node root = YAML::Load(text);
    // A sequence, a lone scalar and an empty text all end here with every field empty.
    if (!root.IsMap()) return {};
    // Filled by position: name, summary, repository, git_root, cwd. Changing the order of the
    // members would silently swap values here and in the literal expectation further down.
    return WorkspaceFacts{scalarAt(root, "name"), scalarAt(root, "summary"), scalarAt(root, "repository"),
                          scalarAt(root, "git_root"), scalarAt(root, "cwd")};
  } catch (const YAML::Exception&) {
    // A syntax error discards everything, even keys that came before it: in
    // SyntaxErrorAfterTheKeys the name "fine" must not survive.
    return {};
  }
}

struct WorkspaceText {
  const char* name;
  const char* text;
};
void PrintTo(const WorkspaceText& row, std::ostream* out) { *out << row.name; }

// Rows carry no expected values, since the loader supplies them; a new form needs only a unique
// name, of letters, digits and underscores, and its text. The first row must stay first, because a
// later test reads it by index.
const WorkspaceText workspaceTexts[] = {
    {"AsTheCliWritesIt",
     "id: 0123abcd-0000-4000-8000-000000000001\ncwd: /home/u/src/app\ngit_root: /home/u/src/app\nrepository: octo/app\n"
     "branch: main\nname: Fix the flaky test\nuser_named: false\ncreated_at: 2026-06-24T10:15:30.123Z\n"},
    {"OlderFileWithSummary", "id: x\nsummary: Old style title\ncwd: /x\n"},
    {"QuotedAndBlockScalars", "name: \"Quoted: with \\\"escapes\\\"\"\nsummary: 'single'' quote'\ncwd: |\n  literal\n  block\n"},
    {"FoldedScalarAndComments", "# a comment\nname: >\n  folded\n  lines\n# another\ncwd: /x # trailing\n"},
    {"RepeatedKeyFirstCounts", "name: first\nname: second\n"},
    {"NullAndEmptyValues", "name: ~\nsummary:\ncwd: null\nrepository: ''\n"},
    {"ValuesThatAreCollections", "name: [a, b]\nsummary: {x: 1}\ncwd:\n  - nested\ngit_root: /after\n"},
    {"NestedKeysDoNotCount", "meta:\n  name: inner\n  cwd: /inner\nrepository: o/r\n"},
    {"ComplexKeys", "? [name]\n: listed\n? name\n: plain\n"},
    {"AnchorsAndAliases", "base: &b /src/app\nname: &n Title\ncwd: *b\nsummary: *n\nmap: &m {k: v}\ngit_root: *m\n"},
    {"FlowMappingRoot", "{name: flow, cwd: /f}"},
    {"MergeKey", "base: &b {name: merged, cwd: /m}\n<<: *b\ncwd: /own\n"},
    {"TaggedValues", "name: !!str 123\ncwd: !custom /x\n"},
    {"NumbersAndBooleansAreScalars", "name: 42\nsummary: true\n"},
    {"SecondDocumentIgnored", "name: one\n---\nname: two\n"},
    {"ExplicitDocumentStart", "---\nname: started\n...\n"},
    {"RootIsASequence", "- name: x\n"},
    {"RootIsAScalar", "just text"},
    {"Empty", ""},
    {"SyntaxErrorAfterTheKeys", "name: fine\ncwd: /x\nbad: [unclosed\n"},
    {"TabIndentation", "name: x\n\tcwd: y\n"},
    {"UnicodeAndBom", "\xef\xbb\xbfname: caf\xc3\xa9 \xf0\x9f\x98\x80\n"},
};

class WorkspaceFile : public ::testing::TestWithParam<WorkspaceText> {};

// Equality covers all five fields. Agreement alone would also hold if both sides came back empty,
// which is why the next test spells out real values.
TEST_P(WorkspaceFile, ReadsWhatTheLoaderReads) {
  EXPECT_EQ(parseWorkspace(GetParam().text), throughTheLoader(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Texts, WorkspaceFile, ::testing::ValuesIn(workspaceTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WorkspaceFile, TheCliFormGivesEveryKey) {
  const WorkspaceFacts facts = parseWorkspace(workspaceTexts[0].text);
  // The empty second field is the summary, a key this text does not have; git_root and cwd hold
  // the same path.
  EXPECT_EQ(facts, (WorkspaceFacts{"Fix the flaky test", "", "octo/app", "/home/u/src/app", "/home/u/src/app"}));
}

TEST(WorkspaceFile, TheFileIsReadWholeUnlessALinkOrTooBig) {
  testing::TempFolder temp;
  testing::writeFile(temp / "plain.yaml", "name: Plain\n");
  // The link's target is a readable file with a name, so an empty result can only come from
  // refusing the link.
  std::filesystem::create_symlink(temp / "plain.yaml", temp / "link.yaml");
  // 2 << 20 is 2,097,152 bytes of filler. The name stands ahead of it, so a reader that merely cut
  // the file short could still return "Huge"; the empty name expected shows the file is refused
  // whole.
  testing::writeFile(temp / "huge.yaml", "name: Huge\nplan: " + std::string(2 << 20, 'p') + "\n");
  std::filesystem::create_directory(temp / "folder.yaml");
  // An empty name means nothing was read. The plain row proves the reader does return names, which
  // gives the four empty ones their meaning; a folder and an absent file must yield empty facts,
  // not an exception.
  const struct {
    const char* file;
    const char* name;
  } cases[] = {{"plain.yaml", "Plain"}, {"link.yaml", ""}, {"huge.yaml", ""}, {"folder.yaml", ""},
               {"absent.yaml", ""}};
  for (const auto& c : cases) EXPECT_EQ(readWorkspaceFile(temp / c.file).name, c.name) << c.file;
}

}  // namespace
}  // namespace brellan::companion
