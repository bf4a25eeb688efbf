// Opening the widget's application: an entry that is not installed is told, never passed over.

#include "host/logic/application_entry.h"

#include <gtest/gtest.h>

namespace brellan::host {
namespace {

TEST(ApplicationEntry, AnEntryThatIsNotInstalledSaysSo) {
  const ApplicationOpening opening = openApplicationEntry("brellan-no-such-entry-4f1c.desktop");
  EXPECT_FALSE(opening);
  EXPECT_EQ(opening.reason, ApplicationOpening::Reason::notInstalled);
  EXPECT_EQ(describe(opening),
            "no application entry brellan-no-such-entry-4f1c.desktop is installed (brellan-companion installs it)");
}

TEST(ApplicationEntry, WordsOfEachOutcome) {
  EXPECT_EQ(describe({ApplicationOpening::Reason::opened, "brellan.desktop", {}}), "");
  EXPECT_EQ(describe({ApplicationOpening::Reason::notLaunched, "brellan.desktop", "Failed to execute child process"}),
            "cannot open brellan.desktop: Failed to execute child process");
}

}  // namespace
}  // namespace brellan::host
