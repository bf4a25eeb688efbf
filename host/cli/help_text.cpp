#include "host/cli/help_text.h"

#include <memory>
#include <sstream>

#include "platform/foundation/shared_container.h"

namespace brellan::host {
namespace {

// CLI11 appends each option's exclusions to its line ("--container DIR Excludes: --no-container");
// the descriptions already say which options go together.
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* option) const override {
    std::ostringstream out;
    if (option->get_type_size() != 0) {
      if (!option->get_type_name().empty()) out << ' ' << option->get_type_name();
      if (option->get_expected_max() == CLI::detail::expected_max_vector_size) out << " ...";
      if (option->get_required()) out << " REQUIRED";
    }
    return out.str();
  }
};

std::string notes() {
  const auto container = foundation::AppGroupContainer().url();
  const std::string& identifier = foundation::defaultAppGroupIdentifier();
  return "Shared container: $XDG_DATA_HOME/" + identifier + ", else $HOME/.local/share/" + identifier + "\n  (here: " +
         (container ? container->string() : std::string("none, no home folder")) +
         ")\nDates: seconds since 2001-01-01 00:00:00 UTC; --now @UNIX_SECONDS takes a Unix time,\n"
         "  as in --now @$(date +%s)";
}

}  // namespace

void describeProgram(CLI::App& app) {
  app.formatter(std::make_shared<HelpFormatter>());
  describeCommand(app, "brellan-widget timeline --now @$(date +%s)");
}

void describeCommand(CLI::App& command, const std::string& example) {
  // The example comes last, where a reader's eye lands; CLI11 prints a footer text after the footer
  // callback, so the text a subcommand inherits from its parent is cleared.
  command.footer(std::string());
  command.footer([example] { return notes() + "\n\nExample: " + example; });
}

}  // namespace brellan::host
