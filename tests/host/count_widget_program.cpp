// A widget that is not the sessions widget, shown by the same command line and desktop host: a count
// kept in the container's "count.txt" as "N WRITTEN_AT" (WRITTEN_AT in seconds from 2001-01-01). Its
// content reads "Count N", and "Count N (old)" once its entry's date lies more than 3 s after
// WRITTEN_AT; a count of 0 has nothing to show, so a preview (the sample "Count 7 (sample)") goes on.
// The host learns all of this from the declaration alone.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "host/cli/common_options.h"
#include "host/cli/run_command.h"
#include "host/desktop/desktop_host.h"
#include "platform/foundation/whole_file.h"
#include "platform/ui/view/text.h"
#include "platform/widgetkit/static_configuration.h"

namespace brellan::count {

constexpr const char* countFileName = "count.txt";
// Used by both countView and outdatedAfter, which must agree on when a count turns old.
constexpr double oldAfterSeconds = 3;

struct Count {
  int value = 0;
  double writtenAt = 0;
};

// Gives nothing when there is no container folder, no readable text or fewer than two numbers. "7
// 800000000" gives a value of 7 written at 800000000, while "7" alone converts one field and is
// refused, so a half-filled Count never gets out.
std::optional<Count> readCount(const foundation::SharedContainer& container) {
  const auto folder = container.url();
  if (!folder) return std::nullopt;
  const auto text = foundation::readWholeFile(*folder / countFileName, 4096);
  Count count;
  if (!text || std::sscanf(text->c_str(), "%d %lf", &count.value, &count.writtenAt) != 2) return std::nullopt;
  return count;
}

struct CountEntry {
  foundation::Date date;
  Count count;
  bool sample = false;
};

// Keeps references only, so the clock and the container must outlive the provider.
class CountProvider {
 public:
  CountProvider(const foundation::Clock& clock, const foundation::SharedContainer& container)
      : clock_(clock), container_(container) {}

  // Written at the present moment, so the sample has no age.
  CountEntry placeholder(const widgetkit::TimelineProviderContext&) const {
    return {clock_.now(), {7, clock_.now().secondsSinceReferenceDate}, true};
  }
  void getSnapshot(const widgetkit::TimelineProviderContext& context, const std::function<void(CountEntry)>& done) const {
    const auto count = readCount(container_);
    // Only a preview falls back to the sample. Elsewhere a missing count becomes Count{}, which
    // reads as 0 written at the reference date.
    if (context.isPreview && (!count || count->value == 0)) return done(placeholder(context));
    done({clock_.now(), count.value_or(Count{})});
  }
  void getTimeline(const widgetkit::TimelineProviderContext&,
                   const std::function<void(widgetkit::Timeline<CountEntry>)>& done) const {
    // A single entry dated now, with the next reload an hour on. The turn to "(old)" within that
    // hour is declared by outdatedAfter instead.
    done({{CountEntry{clock_.now(), readCount(container_).value_or(Count{})}}, {clock_.now() + 3600}});
  }

 private:
  const foundation::Clock& clock_;
  const foundation::SharedContainer& container_;
};

ui::View countView(const CountEntry& entry) {
  std::string text = "Count " + std::to_string(entry.count.value);
  if (entry.sample) text += " (sample)";
  // Strictly more than 3 s: a count written at 100 is still plain in an entry dated 103 and reads
  // "(old)" at 103.5. The sample is never marked.
  if (!entry.sample && entry.date.secondsSinceReferenceDate - entry.count.writtenAt > oldAfterSeconds) text += " (old)";
  return ui::Text::verbatim(text).padding();
}

struct CountWidget {
  auto body() const {
    return widgetkit::StaticConfiguration("CountWidget", widgetkit::providedByHost<CountProvider>(), &countView)
        .configurationDisplayName("Count")
        .description("A count from a file.")
        .containerFiles({{countFileName},
                         [](const foundation::SharedContainer& container) {
                           // A malformed file counts as unwritten, just like a missing one; 0 is a
                           // proper count with nothing to show, and negative counts do show.
                           const auto count = readCount(container);
                           if (!count) return widgetkit::ContainerContent::unwritten;
                           return count->value == 0 ? widgetkit::ContainerContent::nothingToShow
                                                    : widgetkit::ContainerContent::somethingToShow;
                         },
                         [](const std::optional<std::filesystem::path>& file) {
                           // Without a path the message leaves out the place.
                           return "no count yet" + (file ? " in " + file->string() : std::string());
                         }})
        .outdatedAfter([](const CountEntry& entry) -> std::optional<foundation::Date> {
          // The same moment at which countView changes its text, worked out from the entry alone.
          return foundation::Date{entry.count.writtenAt + oldAfterSeconds};
        })
        .supportedFamilies({ui::WidgetFamily::systemSmall, ui::WidgetFamily::systemMedium});
  }
};

}  // namespace brellan::count

int main(int argc, char** argv) {
  using namespace brellan;
  // erased() drops the configuration's concrete type, so the bundle can hold it without naming
  // CountProvider.
  const widgetkit::WidgetBundleDeclaration bundle{{count::CountWidget{}.body().erased()}};
  return host::runBundleCommandLine(
      bundle, argc, argv,
      [](const widgetkit::WidgetConfiguration& widget, const host::CommonOptions& common,
         const host::RunOptions& options) {
        // The clock and container that CountProvider refers to are made here, from the command
        // line's common options.
        return host::runOnDesktop(widget,
                                  widgetkit::HostServices{host::makeClock(common), host::makeContainer(common)},
                                  options);
      });
}
