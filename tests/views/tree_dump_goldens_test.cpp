// Every family in every state, light and dark, laid out as the host lays it out and dumped: the JSON
// trees are committed in tests/goldens/trees and compared exactly, so any change to a frame, a text,
// a colour or a flag anywhere in a widget shows. Regenerate with BRELLAN_UPDATE_GOLDENS=1 after a
// deliberate change and read the diff.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bundled_faces.h"
#include "tests/support/golden_tree.h"
#include "tests/views/widget_tree.h"
#include "timeline/sample_snapshot.h"

namespace brellan::testing_views {
namespace {

using ui::ColorScheme;
using ui::WidgetFamily;

struct StateCase {
  const char* name;
  Entry (*entry)();
};

Entry accessEntry() { return entryWith({}, 0, true); }
Entry notRunningEntry() { return entryWith({}, 5000); }
Entry emptyEntry() { return entryWith({}); }
// The sample's sessions: the small layout in the small family, the list in the others.
Entry sessionsEntry() {
  Entry entry;
  entry.date = foundation::Date{testNow};
  entry.snapshot = makeSampleSnapshot(foundation::Date{testNow}, foundation::Date{testNow});
  return entry;
}

constexpr StateCase states[] = {
    {"access", accessEntry},
    {"not-running", notRunningEntry},
    {"sessions", sessionsEntry},
    {"empty", emptyEntry},
};

struct FamilyCase {
  const char* name;
  WidgetFamily family;
};
constexpr FamilyCase families[] = {{"small", WidgetFamily::systemSmall},
                                   {"medium", WidgetFamily::systemMedium},
                                   {"large", WidgetFamily::systemLarge},
                                   {"extra-large", WidgetFamily::systemExtraLarge}};

struct SchemeCase {
  const char* name;
  ColorScheme scheme;
};
constexpr SchemeCase schemes[] = {{"light", ColorScheme::light}, {"dark", ColorScheme::dark}};

class TreeDumpGoldens : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testsupport::interFacesBundled()); }
};

TEST_F(TreeDumpGoldens, EveryFamilyStateAndSchemeMatchesItsTree) {
  for (const StateCase& state : states) {
    for (const FamilyCase& family : families) {
      for (const SchemeCase& scheme : schemes) {
        const std::string name = std::string(family.name) + "-" + state.name + "-" + scheme.name;
        SCOPED_TRACE(name);
        EXPECT_TRUE(testsupport::matchesTreeGolden(widgetTree(state.entry(), family.family, scheme.scheme), name));
      }
    }
  }
}

}  // namespace
}  // namespace brellan::testing_views
