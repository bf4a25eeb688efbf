#pragma once
// `brellan-widget render` and `brellan-widget tree`: one entry drawn, or laid out, as the host would.

#include <CLI/CLI.hpp>

namespace brellan::host {

void addRenderCommand(CLI::App& app);
void addTreeCommand(CLI::App& app);

}  // namespace brellan::host
