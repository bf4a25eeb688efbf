// Decoding and encoding snapshots of 1, 50 and 10,000 sessions, against the bare parse of the
// same bytes by nlohmann/json and by simdjson. The widget decodes with simdjson On-Demand
// (BM_DecodeSnapshot); the reference reader on nlohmann/json is measured beside it.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "model/on_demand_json.h"
#include "model/snapshot_json.h"
#include "platform/foundation/whole_file.h"

#ifdef BRELLAN_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace {

using brellan::SessionStatus;
using brellan::WidgetSnapshot;

WidgetSnapshot snapshotOf(int sessions) {
  WidgetSnapshot snapshot;
  snapshot.savedAt = brellan::foundation::Date{787654321.5};
  for (int i = 0; i < sessions; ++i) {
    WidgetSnapshot::Session s;
    s.id = "session-" + std::to_string(i);
    s.title = "Redesign the onboarding flow, step " + std::to_string(i);
    s.repo = "web-app";
    s.status = i % 3 == 0 ? SessionStatus::working : (i % 3 == 1 ? SessionStatus::needsInput : SessionStatus::idle);
    s.activity = "Editing files";
    if (i % 3 == 1) s.question = "Should the skip button stay on the first screen?";
    s.done = i % 7;
    s.total = 7;
    s.updatedAt = brellan::foundation::Date{787654000.25 + i};
    if (i % 4 == 0) s.pinned = i % 8 == 0;
    snapshot.sessions.push_back(std::move(s));
  }
  return snapshot;
}

// The snapshot's text as the widget reads it: written to a file and read back whole, so that the
// decode reads it in place as it reads the shared file (the string leaves room after the bytes).
const std::string& textOf(int sessions) {
  static std::map<int, std::string> texts;
  auto& text = texts[sessions];
  if (text.empty()) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("json_bench." + std::to_string(::getpid()) + "." + std::to_string(sessions) + ".json");
    const std::string encoded = *brellan::encodeSnapshot(snapshotOf(sessions));
    std::ofstream(file, std::ios::binary) << encoded;
    text = brellan::foundation::readWholeFile(file, brellan::maxJSONDocumentBytes).value_or("");
    std::filesystem::remove(file);
    if (text != encoded) std::abort();
  }
  return text;
}

void BM_DecodeSnapshot(benchmark::State& state) {
  const std::string& text = textOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto decoded = brellan::decodeSnapshot(text);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The same decode with the records freed outside the timing: simdjson's bare parse, reusing its
// parser, frees nothing, while a decode frees its records (a string in three per session) at the
// end of every iteration. Only for the large text, where pausing the clock costs nothing to speak of.
void BM_DecodeSnapshotRecordsFreedApart(benchmark::State& state) {
  const std::string& text = textOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto decoded = brellan::decodeSnapshot(text);
    benchmark::DoNotOptimize(decoded);
    state.PauseTiming();
    decoded.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReferenceDecodeSnapshot(benchmark::State& state) {
  const std::string& text = textOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto decoded = brellan::referenceDecodeSnapshot(text);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_EncodeSnapshot(benchmark::State& state) {
  const WidgetSnapshot snapshot = snapshotOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto encoded = brellan::encodeSnapshot(snapshot);
    benchmark::DoNotOptimize(encoded);
  }
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = textOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto parsed = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

#ifdef BRELLAN_HAVE_SIMDJSON
void BM_SimdjsonParse(benchmark::State& state) {
  const std::string& text = textOf(static_cast<int>(state.range(0)));
  const simdjson::padded_string padded(text);
  simdjson::dom::parser parser;  // reused across iterations, as simdjson is meant to be used
  for (auto _ : state) {
    auto element = parser.parse(padded);
    benchmark::DoNotOptimize(element);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SimdjsonParse)->Arg(1)->Arg(50)->Arg(10000);
#endif

BENCHMARK(BM_DecodeSnapshot)->Arg(1)->Arg(50)->Arg(10000);
BENCHMARK(BM_DecodeSnapshotRecordsFreedApart)->Arg(10000);
BENCHMARK(BM_ReferenceDecodeSnapshot)->Arg(1)->Arg(50)->Arg(10000);
BENCHMARK(BM_EncodeSnapshot)->Arg(1)->Arg(50)->Arg(10000);
BENCHMARK(BM_NlohmannParse)->Arg(1)->Arg(50)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  return brellan::bench::runThenPrintRatios(argc, argv, [](const brellan::bench::RatioReporter& reporter) {
    std::printf("\nsimdjson kernel (chosen at run time; first pass and strings): %s\n", brellan::simdjsonKernel().c_str());
    std::printf("Ratios measured in this run (target: decode of 10,000 sessions within 1.5x simdjson's bare parse):\n");
    for (const char* n : {"1", "50", "10000"}) {
      const std::string suffix = std::string("/") + n;
      reporter.printRatio(std::string("decode / nlohmann parse, ") + n + " sessions", "BM_DecodeSnapshot" + suffix,
                          "BM_NlohmannParse" + suffix);
      reporter.printRatio(std::string("decode / simdjson parse, ") + n + " sessions", "BM_DecodeSnapshot" + suffix,
                          "BM_SimdjsonParse" + suffix);
      reporter.printRatio(std::string("reference decode / simdjson parse, ") + n + " sessions",
                          "BM_ReferenceDecodeSnapshot" + suffix, "BM_SimdjsonParse" + suffix);
      reporter.printRatio(std::string("encode / nlohmann parse, ") + n + " sessions", "BM_EncodeSnapshot" + suffix,
                          "BM_NlohmannParse" + suffix);
    }
    reporter.printRatio("decode, records freed apart / simdjson, 10000 sessions",
                        "BM_DecodeSnapshotRecordsFreedApart/10000", "BM_SimdjsonParse/10000");
    std::printf("snapshot text sizes: 1 -> %zu B, 50 -> %zu B, 10000 -> %zu B\n", textOf(1).size(), textOf(50).size(),
                textOf(10000).size());
  });
}
