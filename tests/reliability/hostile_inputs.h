#pragma once
// A JSONTestSuite-style set of hostile texts for both shared files, generated on demand (some are
// 50 MB). Each row says what the widget must make of it.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace brellan::reliability {

enum class Verdict {
  rejected,  // fails to decode: the snapshot loads as absent, the actions file is replaced by the new press
  tooLarge,  // over the size limit: fails to decode, and an actions file is left alone
  accepted,  // decodes; a write-back keeps its meaning
  // decodes, but written back it would pass the size limit and no longer be readable:
  // a press writes nothing
  acceptedNotWritable,
};

struct HostileInput {
  std::string name;
  std::function<std::string()> text;
  Verdict verdict;
};

// A row is shown by its name: some texts are 50 MB.
void PrintTo(const HostileInput& row, std::ostream* out);

// A valid file of each format, with one session "a" (snapshot) or one press "a" (actions).
std::string validSnapshotText();
std::string validActionsText();

std::vector<HostileInput> hostileSnapshots();
std::vector<HostileInput> hostileActions();

}  // namespace brellan::reliability
