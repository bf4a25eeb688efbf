// The provider's getTimeline on a 50-session snapshot file, against a bare open+read+close of the
// same file: what the widget adds on top of the one read it cannot avoid.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ratio_reporter.h"
#include "model/snapshot_json.h"
#include "timeline/provider.h"

namespace {

namespace fs = std::filesystem;

// The folder and its snapshot are made once, on the first call, because the static is filled by a
// lambda that runs a single time. The two benchmarks and the clean-up in main therefore all see
// the same path, however often the library calls a benchmark function again.
fs::path benchFolder() {
  static const fs::path folder = [] {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string;
    // afterwards it holds the real folder's path.
    std::string pattern = (fs::temp_directory_path() / "brellan-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    brellan::WidgetSnapshot snapshot;
    snapshot.savedAt = brellan::foundation::Date{787654321.5};
    for (int i = 0; i < 50; ++i) {
      brellan::WidgetSnapshot::Session s;
      s.id = "session-" + std::to_string(i);
      s.title = "Redesign the onboarding flow, step " + std::to_string(i);
      s.repo = "web-app";
      // Odd sessions are working and even ones need input, and only the even ones carry a
      // question, so the file holds 25 of each kind.
      s.status = i % 2 ? brellan::SessionStatus::working : brellan::SessionStatus::needsInput;
      s.activity = "Editing files";
      if (i % 2 == 0) s.question = "Should the skip button stay?";
      // Cycles through 0 to 4 of 5, so no session is complete: session 7 has 2 of 5 done.
      s.done = i % 5;
      s.total = 5;
      s.updatedAt = brellan::foundation::Date{787654000.0 + i};
      snapshot.sessions.push_back(std::move(s));
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a benchmark can read it.
    std::ofstream(fs::path(pattern) / "widget-snapshot.json") << *brellan::encodeSnapshot(snapshot);
    return fs::path(pattern);
  }();
  return folder;
}

// Clock, container and provider are built outside the loop, so only getTimeline itself is timed.
void BM_GetTimeline50(benchmark::State& state) {
  const brellan::foundation::SystemClock clock;
  const brellan::foundation::FixedContainer container(benchFolder());
  const brellan::Provider provider(clock, container);
  for (auto _ : state) {
    std::size_t entries = 0;
    provider.getTimeline({}, [&](brellan::widgetkit::Timeline<brellan::Entry> t) { entries = t.entries.size(); });
    benchmark::DoNotOptimize(entries);
  }
}

void BM_BareOpenReadClose50(benchmark::State& state) {
  const std::string file = (benchFolder() / "widget-snapshot.json").string();
  std::string buffer(1 << 16, '\0');
  for (auto _ : state) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t total = 0;
    // Reads until read returns 0 or less, so the call that finds the end of the file is part of
    // the baseline too.
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) total += n;
    close(fd);
    benchmark::DoNotOptimize(total);
  }
}

BENCHMARK(BM_GetTimeline50);
BENCHMARK(BM_BareOpenReadClose50);

}  // namespace

int main(int argc, char** argv) {
  return brellan::bench::runThenPrintRatios(argc, argv, [](const brellan::bench::RatioReporter& reporter) {
    std::printf("\nRatio measured in this run:\n");
    // Both names must match the registered benchmark functions, as the reporter looks the results
    // up by them.
    reporter.printRatio("getTimeline / bare open+read+close, 50 sessions", "BM_GetTimeline50",
                        "BM_BareOpenReadClose50");
    // With an error code passed in, remove_all reports a failure there instead of throwing, so a
    // failed clean-up doesn't end the run.
    std::error_code ignored;
    fs::remove_all(benchFolder(), ignored);
  });
}
