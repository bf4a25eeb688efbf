/*
 * Ties the agent options of a command line to the session sources they select. The options are
 * registered with CLI11 first; after parsing, the same struct is turned into sources, or back into
 * arguments for another run. The option pointers kept in the struct tell a value that was given
 * from a default, through their count. They belong to the CLI::App, so it has to outlive each use
 * of the struct.
 */
#include "companion/agent_options.h"

#include <algorithm>

#include "companion/claude_code/claude_code_source.h"
#include "companion/codex/codex_source.h"
#include "companion/copilot/copilot_source.h"
#include "companion/core/agent_names.h"
#include "companion/gemini/gemini_source.h"

namespace brellan::companion {
namespace {

// CLI11 takes an empty string from a validator as success and any other text as the error to show.
std::string checkFolder(const std::string& text) { return text.empty() ? "expects a folder, got ''" : ""; }

std::string checkAgents(const std::string& text) {
  std::string problem;
  return parseAgentList(text, problem) ? std::string() : problem;
}

// Without --agents, or before the options are registered, this is every known agent. A given list
// is parsed again here; one that fails to parse selects no agent, though checkAgents already turns
// such a list down while the command line is parsed.
std::vector<std::string> chosenAgents(const AgentOptions& options) {
  if (options.agentsOption == nullptr || options.agentsOption->count() == 0) {
    return {knownAgents().begin(), knownAgents().end()};
  }
  std::string problem;
  return parseAgentList(options.agents, problem).value_or(std::vector<std::string>{});
}

bool chosen(const AgentOptions& options, std::string_view agent) {
  const auto agents = chosenAgents(options);
  return std::find(agents.begin(), agents.end(), agent) != agents.end();
}

// The count decides, not the text, so the fallback applies exactly when the option was not given.
std::filesystem::path folderOf(const CLI::Option* option, const std::string& value, std::filesystem::path fallback) {
  return option != nullptr && option->count() > 0 ? std::filesystem::path(value) : fallback;
}

}  // namespace

void addAgentOptions(CLI::App& command, AgentOptions& options) {
  // CLI11 keeps references to the strings and fills them while parsing, so the struct must stay in
  // place until then.
  options.agentsOption =
      command.add_option("--agents", options.agents,
                         "Follow these agents: copilot,claude-code,codex,gemini (default: every one whose folder exists)")
          ->type_name("LIST")
          ->check(CLI::Validator(checkAgents, ""));
  options.claudeHomeOption = addFolderOption(command, "--claude-home", options.claudeHome,
                                             "Claude Code's folder (default: $CLAUDE_CONFIG_DIR, else ~/.claude)");
  options.codexHomeOption = addFolderOption(command, "--codex-home", options.codexHome,
                                            "Codex's folder (default: $CODEX_HOME, else ~/.codex)");
  options.geminiHomeOption = addFolderOption(command, "--gemini-home", options.geminiHome,
                                             "Gemini CLI's folder (default: $GEMINI_CLI_HOME/.gemini, else ~/.gemini)");
}

// CLI11 writes a named validator after the option's type ("DIR:DIR"); the type already says it.
CLI::Option* addFolderOption(CLI::App& command, const std::string& name, std::string& folder,
                             const std::string& description) {
  return command.add_option(name, folder, description)->type_name("DIR")->check(CLI::Validator(checkFolder, ""));
}

bool followsCopilot(const AgentOptions& options) { return chosen(options, copilotAgent); }

AgentSources agentSourcesOf(const AgentOptions& options, const std::filesystem::path& copilotHome) {
  AgentSources sources;
  // Copilot depends on this path alone, not on --agents; followsCopilot answers that question
  // separately. Adding it first keeps it ahead of the others.
  if (!copilotHome.empty()) sources.add(std::make_unique<CopilotSource>(copilotHome));
  if (chosen(options, claudeCodeAgent)) {
    sources.add(std::make_unique<ClaudeCodeSource>(folderOf(options.claudeHomeOption, options.claudeHome, ClaudeCodeSource::defaultRoot())));
  }
  if (chosen(options, codexAgent)) {
    sources.add(std::make_unique<CodexSource>(folderOf(options.codexHomeOption, options.codexHome, CodexSource::defaultRoot())));
  }
  if (chosen(options, geminiAgent)) {
    sources.add(std::make_unique<GeminiSource>(folderOf(options.geminiHomeOption, options.geminiHome, GeminiSource::defaultRoot())));
  }
  return sources;
}

// The pointer still belongs to the sources and is valid only as long as they hold the object; null
// means that Copilot is not among them.
CopilotSource* copilotSourceIn(const AgentSources& sources) {
  for (const auto& source : sources.all()) {
    if (auto* copilot = dynamic_cast<CopilotSource*>(source.get())) return copilot;
  }
  return nullptr;
}

// Passes on only what was given, so the other run works out its own defaults. "--agents codex"
// becomes the two arguments "--agents" and "codex", and no folder option is added.
std::vector<std::string> agentArguments(const AgentOptions& options) {
  std::vector<std::string> arguments;
  const std::pair<const CLI::Option*, const std::string*> given[] = {{options.agentsOption, &options.agents},
                                                                     {options.claudeHomeOption, &options.claudeHome},
                                                                     {options.codexHomeOption, &options.codexHome},
                                                                     {options.geminiHomeOption, &options.geminiHome}};
  for (const auto& [option, value] : given) {
    if (option != nullptr && option->count() > 0) arguments.insert(arguments.end(), {option->get_name(), *value});
  }
  return arguments;
}

}  // namespace brellan::companion
