#pragma once
// The options that choose which agents' sessions are followed, and where each agent's folder is.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "companion/core/session_sources.h"

namespace brellan::companion {

struct AgentOptions {
  std::string agents;
  std::string claudeHome;
  std::string codexHome;
  std::string geminiHome;
  CLI::Option* agentsOption = nullptr;
  CLI::Option* claudeHomeOption = nullptr;
  CLI::Option* codexHomeOption = nullptr;
  CLI::Option* geminiHomeOption = nullptr;
};

void addAgentOptions(CLI::App& command, AgentOptions& options);

// An option naming a folder (type DIR), which may not be empty.
CLI::Option* addFolderOption(CLI::App& command, const std::string& name, std::string& folder,
                             const std::string& description);

// Whether Copilot's sessions are followed (the default).
bool followsCopilot(const AgentOptions& options);

// The agents' sources chosen, Copilot's first (from `copilotHome`; none when it is empty). Without
// --agents every agent is chosen: one whose folder is not there has no sessions until the folder
// appears.
AgentSources agentSourcesOf(const AgentOptions& options, const std::filesystem::path& copilotHome);

// The Copilot source among them, if any (for what only Copilot's folder tells: its CLI's version,
// the origin of each field of a row).
class CopilotSource;
CopilotSource* copilotSourceIn(const AgentSources& sources);

// The arguments that give the same choice to another run of the program.
std::vector<std::string> agentArguments(const AgentOptions& options);

}  // namespace brellan::companion
