#pragma once
// A console reporter that also keeps each benchmark's CPU time per iteration (steadier than wall time on a shared machine), so that a benchmark
// program can print ratios of two benchmarks measured in the same run; and the main of such a program.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace brellan::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        cpuTime_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        realTime_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints "label: a / b = ratio" when both were measured.
  void printRatio(const std::string& label, const std::string& numerator, const std::string& denominator,
                  int digits = 2) const {
    printRatioOf(cpuTime_, label, numerator, denominator, digits);
  }

  // The same with wall-clock time, for what runs in another process or waits on the disk.
  void printWallRatio(const std::string& label, const std::string& numerator, const std::string& denominator,
                      int digits = 2) const {
    printRatioOf(realTime_, label, numerator, denominator, digits);
  }

 private:
  static void printRatioOf(const std::map<std::string, double>& times, const std::string& label,
                           const std::string& numerator, const std::string& denominator, int digits) {
    const auto a = times.find(numerator);
    const auto b = times.find(denominator);
    if (a == times.end() || b == times.end() || b->second <= 0) return;
    std::printf("%-58s %8.*fx   (%s / %s)\n", label.c_str(), digits, a->second / b->second, numerator.c_str(),
                denominator.c_str());
  }

  std::map<std::string, double> cpuTime_;
  std::map<std::string, double> realTime_;
};

// Runs the benchmarks the command line selects, then hands the reporter to `printRatios`. Returns the
// program's exit code: 1 for an argument the benchmark library does not know.
template <class PrintRatios>
int runThenPrintRatios(int argc, char** argv, PrintRatios printRatios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatios(static_cast<const RatioReporter&>(reporter));
  benchmark::Shutdown();
  return 0;
}

}  // namespace brellan::bench
