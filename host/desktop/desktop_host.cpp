#include "host/desktop/desktop_host.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>

#include "host/logic/application_entry.h"
#include "host/logic/application_id.h"
#include "host/logic/container_watch.h"
#include "host/logic/debounce.h"
#include "host/desktop/debug_dump.h"
#include "host/desktop/desktop_color_scheme.h"
#include "host/desktop/desktop_layer.h"
#include "host/desktop/display_backend.h"
#include "host/logic/handed_options.h"
#include "host/desktop/probe_clock.h"
#include "host/logic/settings_file.h"
#include "host/desktop/widget_instance.h"
#include "host/desktop/work_area_watch.h"
#include "platform/widgetkit/app_intent.h"
#include "platform/widgetkit/widget_center.h"

namespace brellan::host {
namespace {

// A change is drawn at once; an app that replaces its files several times in a row gets one more
// redraw at most this long after the last one.
constexpr double debounceQuietSeconds = 0.1;

// Which file a path names and its state: a file replaced by a rename is a new inode, one written in
// place has a new modification time. None: there is no file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

std::optional<FileIdentity> identityOf(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

double monotonicSeconds() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

void say(const std::string& line) { std::fprintf(stderr, "brellan-widget: %s\n", line.c_str()); }

class DesktopHost {
 public:
  DesktopHost(const widgetkit::WidgetConfiguration& widget, const widgetkit::HostServices& services,
              const RunOptions& options)
      : widget_(widget), hostServices_(services), options_(options), clock_(std::make_shared<ProbeClock>(services.clock)) {
    // The content views read this clock, so the host can ask how an entry would read a moment ahead.
    hostServices_.clock = clock_;
  }

  ~DesktopHost() {
    *alive_ = false;
    if (debounceSource_ != 0) g_source_remove(debounceSource_);
  }

  // `settings` is the settings file as read before the run started (it chose the families).
  void start(const SettingsFileResult& settings) {
    g_set_application_name(widget_.displayName.c_str());
    layer_ = detectDesktopLayer();
    if (layer_ == DesktopLayer::ordinaryWindow && onWayland()) {
      say("this Wayland compositor offers no layer-shell, so the widget opens as an ordinary window");
    }
    settings_ = settings.settings;
    if (const auto line = describeProblems(settings)) say(*line);

    instanceServices_.provider = widget_.makeProvider(hostServices_);
    instanceServices_.clock = clock_;
    instanceServices_.preview =
        options_.preview || (options_.previewUntilSnapshot && containerContent() == widgetkit::ContainerContent::unwritten);
    instanceServices_.scheme = [this] { return scheme_; };
    instanceServices_.frameShown = [this] { frameShown(); };
    instanceServices_.openApplication = [] {
      if (const ApplicationOpening opening = openApplicationEntry(); !opening) say(describe(opening));
    };
    if (!instanceServices_.preview) instanceServices_.activator = makeActivator();
    applyOptions();

    makeInstances();
    GdkScreen* screen = gdk_screen_get_default();
    g_signal_connect_swapped(screen, "monitors-changed", G_CALLBACK(&DesktopHost::onMonitorsChanged), this);
    g_signal_connect_swapped(screen, "size-changed", G_CALLBACK(&DesktopHost::onMonitorsChanged), this);
    g_signal_connect_swapped(screen, "composited-changed", G_CALLBACK(&DesktopHost::onCompositedChanged), this);
    // A panel started after the widgets shrinks the work area: they move out of its way.
    workArea_ = std::make_unique<WorkAreaWatch>([this] { place(); });
    listenForReloads();
    watchContainer();
    tellAboutPreviewOnFirstRun();
    reloadAll();
  }

  // SIGHUP, or a second run that handed its options over: the settings file and the timeline again.
  void reload(const RunOptions& options) {
    options_ = options;
    const SettingsFileResult settings = readSettingsFile(options_.settingsFile.value_or(defaultSettingsPath()));
    if (const auto line = describeProblems(settings)) say(*line);
    settings_ = settings.settings;
    applyOptions();
    if (families() != currentFamilies()) {
      instances_.clear();
      makeInstances();
    } else {
      place();
    }
    reloadAll();
  }

  const RunOptions& options() const { return options_; }

  void stop() {
    GdkScreen* screen = gdk_screen_get_default();
    g_signal_handlers_disconnect_by_data(screen, this);
    for (auto& instance : instances_) g_signal_handlers_disconnect_by_data(instance.window().window(), this);
    reloadListener_.reset();
    workArea_.reset();
    watch_.reset();
    desktopScheme_.reset();
    instances_.clear();
  }

 private:
  ButtonActivator makeActivator() {
    // A press that was not recorded leaves the pin as it was drawn; the line says why.
    widgetkit::IntentRunContext context{hostServices_.container, [](const widgetkit::IntentNote& note) {
                                          if (note.dropped) say("pin: " + note.line);
                                        }};
    // The widget's declaration says what performs each intent its buttons carry; a button whose intent
    // has no performer stays inert.
    return [context, intents = widget_.intents](const std::shared_ptr<const ui::ButtonAction>& intent) -> std::function<void()> {
      if (!intent || !intents.canPerform(*intent)) return {};
      // A performer hands the work to the shared background executor and returns at once; the reload it
      // ends with comes back to the main loop through the reload listener.
      return [intent, context, intents] { (void)intents.perform(*intent, context); };
    };
  }

  void place() {
    Point origin{0, 0};
    const Size area = desktopArea(&origin);
    const Placement placement = resolvedPlacement();
    std::vector<Size> sizes;
    for (auto& instance : instances_) sizes.push_back(Size{instance.window().widthPoints(), instance.window().heightPoints()});
    const std::vector<CornerOffset> offsets = stackInCorner(placement, area, sizes);
    std::size_t i = 0;
    for (auto& instance : instances_) {
      placeOnDesktop(instance.window().window(), layer_, placement.corner, offsets[i], sizes[i]);
      ++i;
    }
  }

  Placement resolvedPlacement() const { return resolvePlacement(settings_.placement, options_.corner, options_.margin); }

  std::vector<ui::WidgetFamily> families() const { return effectiveFamilies(options_, settings_); }

  std::vector<ui::WidgetFamily> currentFamilies() const {
    std::vector<ui::WidgetFamily> families;
    for (const auto& instance : instances_) families.push_back(instance.family());
    return families;
  }

  void makeInstances() {
    for (ui::WidgetFamily family : families()) {
      instances_.emplace_back(family, widget_.displayName.c_str(), instanceServices_);
      showWindow(instances_.back());
    }
    place();
  }

  void showWindow(WidgetInstance& instance) {
    GtkWidget* window = GTK_WIDGET(instance.window().window());
    prepareForDesktop(GTK_WINDOW(window), layer_);
    if (options_.debugDump) g_signal_connect(window, "configure-event", G_CALLBACK(&DesktopHost::onConfigure), this);
    gtk_widget_show(window);
    // GTK gives a window's first focusable child the focus when it is shown; the pins take it only
    // from the user (Tab, or a click, which gives none).
    gtk_window_set_focus(GTK_WINDOW(window), nullptr);
  }

  // The command line over the settings file over the defaults; the desktop's scheme unless one is set.
  void applyOptions() {
    instanceServices_.mode = options_.mode.value_or(settings_.mode.value_or(ui::WidgetRenderingMode::fullColor));
    const auto fixedScheme = options_.scheme ? options_.scheme : settings_.scheme;
    if (fixedScheme) {
      desktopScheme_.reset();
      scheme_ = *fixedScheme;
    } else if (!desktopScheme_) {
      desktopScheme_ = std::make_unique<DesktopColorScheme>([this](ui::ColorScheme scheme) {
        if (scheme == scheme_) return;
        scheme_ = scheme;
        for (auto& instance : instances_) instance.render();
      });
    }
  }

  // A window's visual is fixed when it is made: an RGBA one only while the screen is composited.
  static void onCompositedChanged(DesktopHost* host) {
    for (auto& instance : host->instances_) {
      instance.remakeWindow();
      host->showWindow(instance);
    }
    host->place();
  }

  static void onMonitorsChanged(DesktopHost* host) { host->place(); }

  // WidgetCenter requests arrive on whatever thread made them (an intent's worker); the reload happens
  // on the main loop, once for any number of requests that arrive before it runs.
  void listenForReloads() {
    auto alive = alive_;
    auto pending = reloadPending_;
    reloadListener_ = std::make_unique<widgetkit::ScopedWidgetCenterListener>(
        [this, alive, pending, kind = widget_.kind](const std::string& requested) {
          if (requested != kind || pending->exchange(true)) return;
          struct Request {
            DesktopHost* host;
            std::shared_ptr<bool> alive;
          };
          g_idle_add_full(
              G_PRIORITY_DEFAULT,
              [](gpointer data) -> gboolean {
                auto* request = static_cast<Request*>(data);
                if (*request->alive) {
                  request->host->reloadPending_->store(false);
                  request->host->reloadIfChanged();
                }
                return G_SOURCE_REMOVE;
              },
              new Request{this, alive}, [](gpointer data) { delete static_cast<Request*>(data); });
        });
  }

  // The container's files the widget declares, where they are now (none when the container cannot be
  // resolved).
  std::vector<std::filesystem::path> containerFiles() const {
    std::vector<std::filesystem::path> files;
    const auto folder = hostServices_.container->url();
    if (!folder) return files;
    for (const std::string& name : widget_.containerFiles.names) files.push_back(*folder / name);
    return files;
  }

  std::vector<std::optional<FileIdentity>> containerFileIdentities() const {
    std::vector<std::optional<FileIdentity>> identities;
    for (const auto& file : containerFiles()) identities.push_back(identityOf(file));
    return identities;
  }

  // A widget that does not say what its files hold always has something to show.
  widgetkit::ContainerContent containerContent() const {
    const auto& content = widget_.containerFiles.content;
    return content ? content(*hostServices_.container) : widgetkit::ContainerContent::somethingToShow;
  }

  void watchContainer() {
    const auto folder = hostServices_.container->url();
    if (!folder || widget_.containerFiles.names.empty()) return;
    watch_ = std::make_unique<ContainerWatch>(*folder, widget_.containerFiles.names, [this] { fileChanged(); });
  }

  void fileChanged() {
    debounce_.noteEvent(monotonicSeconds());
    armDebounce();
  }

  void armDebounce() {
    if (debounceSource_ != 0) g_source_remove(debounceSource_);
    debounceSource_ = 0;
    const auto deadline = debounce_.deadline();
    if (!deadline) return;
    const double delay = std::max(0.0, *deadline - monotonicSeconds());
    debounceSource_ = g_timeout_add(static_cast<guint>(delay * 1000) + 1, &DesktopHost::onDebounce, this);
  }

  static gboolean onDebounce(gpointer self) {
    auto* host = static_cast<DesktopHost*>(self);
    host->debounceSource_ = 0;
    if (host->debounce_.takeIfDue(monotonicSeconds())) {
      host->reloadIfChanged();
    } else {
      host->armDebounce();
    }
    return G_SOURCE_REMOVE;
  }

  // The preview stands in for an app that has not written yet (its sample content has made-up ids,
  // so its buttons stay inert). Once the app has written something to show (with
  // --preview-until-snapshot: once it has written at all), the widget follows the real timeline and its
  // buttons act.
  void leavePreviewOnceTheAppHasWritten() {
    if (!instanceServices_.preview) return;
    const widgetkit::ContainerContent content = containerContent();
    if (content == widgetkit::ContainerContent::unwritten) return;
    if (content == widgetkit::ContainerContent::nothingToShow && !options_.previewUntilSnapshot) return;
    instanceServices_.preview = false;
    instanceServices_.activator = makeActivator();
  }

  // A pin press asks for a redraw, and its rename is also seen by the folder's watch, in either order:
  // files the frame shows already are not read and drawn again.
  void reloadIfChanged() {
    // (A widget made from no files has no such check: every request reloads it.)
    if (!widget_.containerFiles.names.empty() && containerFileIdentities() == shownFiles_) return;
    leavePreviewOnceTheAppHasWritten();
    reloadAll();
  }

  void reloadAll() {
    // Taken before the files are read: a replace that lands between the two is seen as a change.
    shownFiles_ = containerFileIdentities();
    debounce_.noteReload(monotonicSeconds());
    for (auto& instance : instances_) instance.reloadTimeline();
  }

  void tellAboutPreviewOnFirstRun() {
    if (options_.preview || options_.previewUntilSnapshot || !widget_.containerFiles.unwrittenNote) return;
    if (widget_.containerFiles.names.empty()) return;
    const std::vector<std::filesystem::path> files = containerFiles();
    std::error_code error;
    for (const auto& file : files) {
      if (std::filesystem::exists(file, error)) return;
    }
    const std::string note =
        widget_.containerFiles.unwrittenNote(files.empty() ? std::nullopt : std::optional(files.front()));
    if (!note.empty()) say(note);
  }

  void frameShown() {
    ++frames_;
    writeDump();
  }

  // Windows are placed after their first frame: their positions go into the dump as they become known.
  static gboolean onConfigure(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<DesktopHost*>(self)->writeDump();
    return FALSE;
  }

  void writeDump() {
    if (!options_.debugDump) return;
    nlohmann::json windows = nlohmann::json::array();
    for (const auto& instance : instances_) windows.push_back(instance.describe());
    writeDebugDump(*options_.debugDump, {{"frames", frames_},
                                        {"layer", std::string(describe(layer_))},
                                        {"scheme", std::string(ui::name(scheme_))},
                                        {"mode", std::string(ui::name(instanceServices_.mode))},
                                        {"preview", instanceServices_.preview},
                                        {"windows", windows}});
  }

  const widgetkit::WidgetConfiguration& widget_;
  widgetkit::HostServices hostServices_;
  RunOptions options_;
  DesktopLayer layer_ = DesktopLayer::ordinaryWindow;
  std::shared_ptr<ProbeClock> clock_;
  WidgetSettings settings_;
  InstanceServices instanceServices_;
  std::list<WidgetInstance> instances_;  // stable addresses: windows and timers point back at them
  ui::ColorScheme scheme_ = ui::ColorScheme::light;
  std::unique_ptr<DesktopColorScheme> desktopScheme_;
  std::unique_ptr<widgetkit::ScopedWidgetCenterListener> reloadListener_;
  std::unique_ptr<ContainerWatch> watch_;
  std::unique_ptr<WorkAreaWatch> workArea_;
  Debounce debounce_{debounceQuietSeconds};
  std::vector<std::optional<FileIdentity>> shownFiles_;  // the container's files as they were when last read
  guint debounceSource_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::shared_ptr<std::atomic<bool>> reloadPending_ = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t frames_ = 0;
};

gboolean quitOnSignal(gpointer application) {
  g_application_quit(G_APPLICATION(application));
  return G_SOURCE_CONTINUE;
}

gboolean reloadOnHangUp(gpointer self) {
  auto* host = static_cast<DesktopHost*>(self);
  host->reload(host->options());
  return G_SOURCE_CONTINUE;
}

void onHandedOver(GSimpleAction*, GVariant* handed, gpointer self) {
  auto* host = static_cast<DesktopHost*>(self);
  say("another run handed its options over: reloading");
  host->reload(adoptHandedOptions(host->options(), handed));
}

struct ObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

int runOnDesktop(const widgetkit::WidgetConfiguration& widget, const widgetkit::HostServices& services,
                 const RunOptions& options) {
  g_set_prgname("brellan-widget");
  // The widget is drawn by Cairo into image surfaces and never uses GL, but GDK probes GL when it
  // opens the display, and on X11 that loads Mesa (llvmpipe and its 8 MB of libLLVM, without a GPU).
  // GDK_GL=disable is read by every GTK 3 build (GDK_DEBUG=nogl only by debug builds). A value the
  // user set is kept. Set while the process has one thread, before GTK reads it.
  ::setenv("GDK_GL", "disable", /*overwrite=*/0);
  const SettingsFileResult settings = readSettingsFile(options.settingsFile.value_or(defaultSettingsPath()));
  const BackendDecision backend =
      decideBackend(options.backend.value_or(settings.settings.backend.value_or(BackendChoice::automatic)),
                    displayEnvironment(), &compositorOffersLayerShell);
  applyBackend(backend);
  if (backend.line) {
    const auto scale = followGnomeScaleOnXwayland();
    say(scale ? xwaylandLine(displayEnvironment().x11Display, scale) : *backend.line);
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    say("cannot open a display (neither DISPLAY nor WAYLAND_DISPLAY leads to one); "
        "`brellan-widget render --preview --out FILE.png` draws the widget without one");
    return noDisplayExitStatus;
  }
  const auto folder = services.container->url();
  const std::string id = applicationId(effectiveFamilies(options, settings.settings), folder ? folder->string() : "");
  std::unique_ptr<GtkApplication, ObjectDeleter> application(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));

  DesktopHost host(widget, services, options);
  // Exported on the session bus: a second run of the same user's session activates it. GApplication
  // keeps it to that bus, which only the user's own processes reach.
  GSimpleAction* handOver = g_simple_action_new("hand-over", G_VARIANT_TYPE_VARDICT);
  g_signal_connect(handOver, "activate", G_CALLBACK(&onHandedOver), &host);
  g_action_map_add_action(G_ACTION_MAP(application.get()), G_ACTION(handOver));
  g_object_unref(handOver);

  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application.get()), nullptr, &error)) {
    say(std::string("cannot register on the session bus: ") + error->message);
    g_error_free(error);
    return 1;
  }
  // g_application_run activates the application (nothing to do here: the windows are up by then) and
  // ends it cleanly on the bus; in a second run it returns at once.
  g_signal_connect(application.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer) {}), nullptr);
  if (g_application_get_is_remote(G_APPLICATION(application.get()))) {
    g_action_group_activate_action(G_ACTION_GROUP(application.get()), "hand-over", handedOptions(options));
    say("already running for these widgets: it takes these options and reloads");
    return g_application_run(G_APPLICATION(application.get()), 0, nullptr);
  }

  const guint term = g_unix_signal_add(SIGTERM, &quitOnSignal, application.get());
  const guint interrupt = g_unix_signal_add(SIGINT, &quitOnSignal, application.get());
  const guint hangUp = g_unix_signal_add(SIGHUP, &reloadOnHangUp, &host);
  host.start(settings);
  g_application_hold(G_APPLICATION(application.get()));  // no window belongs to it: it runs until told to quit
  const int status = g_application_run(G_APPLICATION(application.get()), 0, nullptr);
  host.stop();
  g_source_remove(term);
  g_source_remove(interrupt);
  g_source_remove(hangUp);
  return status;
}

}  // namespace brellan::host
