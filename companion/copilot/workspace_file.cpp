#include "companion/copilot/workspace_file.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <map>
#include <optional>
#include <sstream>

#include "platform/foundation/whole_file.h"

namespace brellan::companion {
namespace {

// A workspace file holds a few short keys; anything this big is not one.
constexpr std::size_t maxWorkspaceBytes = 1u << 20;

// The scalar values of the root mapping's keys, from the parser's events: no node tree is built
// for a file read only for five of its keys. As YAML::Load and operator[] would give them: the first
// of repeated keys counts, an alias names its anchor's scalar, and a value that is no scalar
// (a null, a mapping, a sequence) counts as empty.
class RootScalars : public YAML::EventHandler {
 public:
  bool rootIsMapping() const { return rootIsMapping_; }
  std::string operator[](const std::string& key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? std::string() : found->second;
  }

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override { node(std::nullopt); }
  void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override {
    const auto found = anchoredScalars_.find(anchor);
    node(found == anchoredScalars_.end() ? std::nullopt : std::optional<std::string>(found->second));
  }
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, const std::string& value) override {
    if (anchor != YAML::NullAnchor) anchoredScalars_[anchor] = value;
    node(value);
  }
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    ++depth_;
  }
  void OnSequenceEnd() override { closeCollection(); }
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    if (depth_ == 0) rootIsMapping_ = true;
    ++depth_;
  }
  void OnMapEnd() override { closeCollection(); }

 private:
  void closeCollection() {
    if (--depth_ == 1) node(std::nullopt);
  }
  // A whole node ended inside the root mapping: its keys and values alternate.
  void node(std::optional<std::string> scalar) {
    if (depth_ != 1 || !rootIsMapping_) return;
    if (atKey_) {
      key_ = std::move(scalar);
    } else if (key_ && isWanted(*key_)) {
      // Only the keys read are kept: thousands of others, each an alias of a long scalar, cost nothing.
      values_.try_emplace(*key_, scalar.value_or(std::string()));
    }
    atKey_ = !atKey_;
  }

  static bool isWanted(const std::string& key) {
    return key == "name" || key == "summary" || key == "repository" || key == "git_root" || key == "cwd";
  }

  int depth_ = 0;
  bool rootIsMapping_ = false;
  bool atKey_ = true;
  std::optional<std::string> key_;
  std::map<std::string, std::string> values_;
  std::map<YAML::anchor_t, std::string> anchoredScalars_;
};

// yaml-cpp's scanner keeps a few hundred bytes of state for every flow collection left open, so a
// mebibyte of "[" cost 250 MB. No workspace file nests flow collections; a text whose brackets and
// braces open deeper than this (counted crudely, quotes and all) is refused before it is parsed.
constexpr int maxFlowDepth = 32;

bool nestsTooDeep(std::string_view text) {
  int depth = 0;
  for (const char c : text) {
    if (c == '[' || c == '{') {
      if (++depth > maxFlowDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

WorkspaceFacts readWorkspaceFile(const std::filesystem::path& file) {
  // A link is not followed: O_NOFOLLOW refuses it in the same call that opens the file.
  const auto bytes = foundation::readWholeFile(file, maxWorkspaceBytes, foundation::FinalLink::refuse);
  if (!bytes) return {};
  return parseWorkspace(*bytes);
}

WorkspaceFacts parseWorkspace(const std::string& text) {
  if (nestsTooDeep(text)) return {};
  try {
    std::istringstream input(text);
    YAML::Parser parser(input);
    RootScalars root;
    parser.HandleNextDocument(root);
    if (!root.rootIsMapping()) return {};
    return WorkspaceFacts{root["name"], root["summary"], root["repository"], root["git_root"], root["cwd"]};
  } catch (const YAML::Exception&) {
    return {};
  }
}

}  // namespace brellan::companion
