#pragma once
// Every reader of the two files, for the tables that each of them must pass alike: the reference
// reader on nlohmann/json, and the On-Demand reader with the kernel simdjson chose for this CPU and
// with its portable fallback kernel (forced for the call), the two ends of what users' CPUs run. The
// kernels between them share the chosen one's code paths in our reader; running every table under
// each of them too cost a quarter of the whole test run.

#include <simdjson.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/decoder_properties.h"
#include "model/actions_json.h"
#include "model/on_demand_json.h"
#include "model/snapshot_json.h"

namespace brellan::testing {

struct Decoder {
  std::string name;
  std::function<std::optional<WidgetSnapshot>(std::string_view)> snapshot;
  std::function<std::optional<WidgetActions>(std::string_view)> actions;
};

// Runs `read` with simdjson's kernel `kernel`, then puts back the one simdjson chose.
template <class Read>
auto withKernel(const simdjson::implementation* kernel, Read read) {
  const simdjson::implementation* chosen = simdjson::get_active_implementation();
  simdjson::get_active_implementation() = kernel;
  auto result = read();
  simdjson::get_active_implementation() = chosen;
  return result;
}

inline std::vector<Decoder> allDecoders() {
  std::vector<Decoder> decoders{{"reference", [](std::string_view t) { return referenceDecodeSnapshot(t); },
                                 [](std::string_view t) { return referenceDecodeActions(t); }}};
  const simdjson::implementation* chosen = simdjson::get_active_implementation();
  const simdjson::implementation* fallback = simdjson::get_available_implementations()["fallback"];
  for (const simdjson::implementation* kernel : {chosen, fallback}) {
    if (kernel == nullptr || (kernel == fallback && fallback == chosen)) continue;
    decoders.push_back({"onDemand_" + kernel->name(),
                        [kernel](std::string_view t) { return withKernel(kernel, [t] { return onDemandDecodeSnapshot(t); }); },
                        [kernel](std::string_view t) { return withKernel(kernel, [t] { return onDemandDecodeActions(t); }); }});
  }
  decoders.push_back({"onDemand_inPlace", [](std::string_view t) { return onDemandDecodeSnapshot(fuzz::withBytesAfter(t)); },
                      [](std::string_view t) { return onDemandDecodeActions(t); }});
  return decoders;
}

// The unknown members of a snapshot and its sessions, which the records' equality leaves out.
inline bool sameUnknownMembers(const WidgetSnapshot& a, const WidgetSnapshot& b) {
  if (a.extra != b.extra || a.sessions.size() != b.sessions.size()) return false;
  for (std::size_t i = 0; i < a.sessions.size(); ++i) {
    if (a.sessions[i].extra != b.sessions[i].extra) return false;
  }
  return true;
}

}  // namespace brellan::testing
