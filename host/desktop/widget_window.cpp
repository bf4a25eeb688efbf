#include "host/desktop/widget_window.h"

#include "host/desktop/out_of_memory.h"
#include "host/desktop/window_shape.h"
#include "platform/ui/output/tree_dump.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace brellan::host {
namespace {

// The buttons draw nothing of their own: the rendered picture already shows the symbol. Only the
// keyboard focus and the pressed state get a mark, as the platform's plain buttons do.
constexpr const char* buttonStyle = R"(
button.widget-target {
  background: none; border: none; box-shadow: none; padding: 0; margin: 0;
  min-width: 0; min-height: 0; outline-offset: 1px; border-radius: 4px;
}
button.widget-target:focus { outline: 2px solid alpha(#3584e4, 0.9); }
button.widget-target:active { background: alpha(currentColor, 0.12); }
)";

void installButtonStyle() {
  static const bool installed = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, buttonStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    return true;
  }();
  (void)installed;
}

int roundedPoints(double value) { return static_cast<int>(std::lround(value)); }

// What a button acts on, to find it again in a frame whose rows moved: its action's name and values.
std::string actionKey(const ButtonTarget& target) {
  if (!target.action) return {};
  return target.action->actionName() + ui::actionValuesJson(*target.action).dump();
}

}  // namespace

WidgetWindow::WidgetWindow(int widthPoints, int heightPoints, const char* title, std::function<void()> onScaleChanged)
    : width_(widthPoints), height_(heightPoints), onScaleChanged_(std::move(onScaleChanged)) {
  installButtonStyle();
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, title);
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_resizable(window_, FALSE);
  gtk_window_set_default_size(window_, widthPoints, heightPoints);
  gtk_widget_set_size_request(GTK_WIDGET(window_), widthPoints, heightPoints);
  gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen); visual != nullptr && gdk_screen_is_composited(screen)) {
    gtk_widget_set_visual(GTK_WIDGET(window_), visual);
  }
  fixed_ = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window_), fixed_);
  g_signal_connect(window_, "draw", G_CALLBACK(&WidgetWindow::onDraw), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(&WidgetWindow::onScaleNotify), this);
  // The focus ring shows whenever a pin has the focus, also after the pointer was last used.
  gtk_window_set_focus_visible(window_, TRUE);
  g_signal_connect(window_, "notify::focus-visible", G_CALLBACK(+[](GObject* window, GParamSpec*, gpointer) {
                     if (!gtk_window_get_focus_visible(GTK_WINDOW(window))) gtk_window_set_focus_visible(GTK_WINDOW(window), TRUE);
                   }),
                   nullptr);
  // For the rows' tooltips, and a click away from the pins.
  gtk_widget_add_events(GTK_WIDGET(window_), GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(window_, "button-release-event", G_CALLBACK(&WidgetWindow::onButtonRelease), this);
  gtk_widget_show(fixed_);
}

WidgetWindow::~WidgetWindow() {
  g_signal_handlers_disconnect_by_data(window_, this);
  for (GtkWidget* button : buttons_) g_signal_handlers_disconnect_by_data(button, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
  if (shape_ != nullptr) cairo_region_destroy(shape_);
}

int WidgetWindow::scaleFactor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

void WidgetWindow::show(RenderedWidget rendered) {
  const bool whole = rendered.redrawnWhole;
  const std::vector<Frame> areas = rendered.redrawnAreas;
  if (!whole && areas.empty()) {
    // Nothing was drawn: what the picture last changed by stays on record (the debug dump's `redrawn`).
    rendered.redrawnWhole = rendered_.redrawnWhole;
    rendered.redrawnAreas = rendered_.redrawnAreas;
  }
  // The focused button's action, known before its place is given to another: the focus follows it (a
  // pinned session moves up when the companion sorts it first).
  std::string focusedAction;
  for (std::size_t i = 0; i < buttons_.size() && i < rendered_.buttons.size(); ++i) {
    if (gtk_widget_has_focus(buttons_[i])) focusedAction = actionKey(rendered_.buttons[i]);
  }
  rendered_ = std::move(rendered);
  showRows();
  // The buttons of the last frame are kept and only moved and renamed: a button destroyed between a
  // key's press and its release (a redraw can land there) would lose that press, and the keyboard
  // focus stays where it was.
  while (buttons_.size() > rendered_.buttons.size()) {
    GtkWidget* button = buttons_.back();
    const bool hadFocus = gtk_widget_has_focus(button);
    g_signal_handlers_disconnect_by_data(button, this);
    gtk_widget_destroy(button);
    buttons_.pop_back();
    if (hadFocus && !buttons_.empty()) gtk_widget_grab_focus(buttons_.back());
  }
  while (buttons_.size() < rendered_.buttons.size()) {
    GtkWidget* button = gtk_button_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "widget-target");
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    // A click presses the pin but leaves the keyboard focus where it was: otherwise a click would
    // give a pin focus that Space then presses without the user having chosen it.
    gtk_widget_set_focus_on_click(button, FALSE);
    g_object_set_data(G_OBJECT(button), "brellan-target", GSIZE_TO_POINTER(buttons_.size()));
    g_signal_connect(button, "clicked", G_CALLBACK(&WidgetWindow::onClicked), this);
    gtk_fixed_put(GTK_FIXED(fixed_), button, 0, 0);
    gtk_widget_show(button);
    buttons_.push_back(button);
  }
  for (std::size_t i = 0; i < rendered_.buttons.size(); ++i) {
    const ButtonTarget& target = rendered_.buttons[i];
    GtkWidget* button = buttons_[i];
    place(button, target.hitFrame);
    AtkObject* accessible = gtk_widget_get_accessible(button);
    atk_object_set_name(accessible, target.accessibilityLabel.c_str());
    atk_object_set_description(accessible, target.accessibleDescription.c_str());
    gtk_widget_set_sensitive(button, target.activate ? TRUE : FALSE);
  }
  followFocusedAction(focusedAction);
  if (whole) {
    updateShape();
    gtk_widget_queue_draw(GTK_WIDGET(window_));
    return;
  }
  // Only these areas of the kept picture were drawn again: the shape and the window follow there alone.
  updateShapeIn(areas);
  for (const Frame& area : areas) {
    const int x = static_cast<int>(std::floor(area.x));
    const int y = static_cast<int>(std::floor(area.y));
    gtk_widget_queue_draw_area(GTK_WIDGET(window_), x, y, static_cast<int>(std::ceil(area.x + area.width)) - x,
                               static_cast<int>(std::ceil(area.y + area.height)) - y);
  }
}

// The keyboard focus goes to the button of the same action wherever its row now is; when none has it
// any more (its session left), the focus stays at the same place in the order.
void WidgetWindow::followFocusedAction(const std::string& focusedAction) {
  if (focusedAction.empty()) return;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (actionKey(rendered_.buttons[i]) != focusedAction) continue;
    if (!gtk_widget_has_focus(buttons_[i])) gtk_widget_grab_focus(buttons_[i]);
    return;
  }
}

// One windowless, unfocusable box per row: it takes no clicks (the buttons' input windows lie above
// whatever has none), draws nothing, and
// gives assistive technology the row's texts and the pointer its tooltip.
void WidgetWindow::showRows() {
  while (rows_.size() > rendered_.rows.size()) {
    gtk_widget_destroy(rows_.back());
    rows_.pop_back();
  }
  while (rows_.size() < rendered_.rows.size()) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    atk_object_set_role(gtk_widget_get_accessible(row), ATK_ROLE_LIST_ITEM);
    gtk_fixed_put(GTK_FIXED(fixed_), row, 0, 0);
    gtk_widget_show(row);
    rows_.push_back(row);
  }
  for (std::size_t i = 0; i < rendered_.rows.size(); ++i) {
    const RowTarget& target = rendered_.rows[i];
    place(rows_[i], target.frame);
    atk_object_set_name(gtk_widget_get_accessible(rows_[i]), target.name.c_str());
    gtk_widget_set_tooltip_text(rows_[i], target.tooltip.empty() ? nullptr : target.tooltip.c_str());
  }
}

void WidgetWindow::place(GtkWidget* child, const Frame& frame) {
  const int x = roundedPoints(frame.x);
  const int y = roundedPoints(frame.y);
  gtk_widget_set_size_request(child, std::max(1, roundedPoints(frame.x + frame.width) - x),
                              std::max(1, roundedPoints(frame.y + frame.height) - y));
  gtk_fixed_move(GTK_FIXED(fixed_), child, x, y);
}

gboolean WidgetWindow::onDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  auto* widget = static_cast<WidgetWindow*>(self);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (widget->rendered_.image) {
    // The picture's device scale matches the window's, so this copies pixels one to one.
    cairo_set_source_surface(cr, widget->rendered_.image.get(), 0, 0);
  } else {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
  }
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;  // the (invisible) buttons draw on top: their focus and pressed marks
}

void WidgetWindow::onClicked(GtkButton* button, gpointer self) {
  auto* widget = static_cast<WidgetWindow*>(self);
  const auto index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(button), "brellan-target"));
  if (index < widget->rendered_.buttons.size() && widget->rendered_.buttons[index].activate) {
    // Copied out: the action may lead to a new frame that replaces these buttons.
    dropIfOutOfMemory("a press", [&] {
      auto activate = widget->rendered_.buttons[index].activate;
      activate();
    });
  }
}

gboolean WidgetWindow::onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* widget = static_cast<WidgetWindow*>(self);
  if (event->button != 1 || !widget->onBackgroundClick_) return FALSE;
  // A release that a pin's button passed on comes in the button's own window's coordinates: taken to
  // the toplevel's, where the hit frames are.
  double x = event->x;
  double y = event->y;
  GdkWindow* toplevel = gtk_widget_get_window(GTK_WIDGET(widget->window_));
  if (event->window != nullptr && toplevel != nullptr && event->window != toplevel) {
    gint fromX = 0, fromY = 0, toX = 0, toY = 0;
    gdk_window_get_origin(event->window, &fromX, &fromY);
    gdk_window_get_origin(toplevel, &toX, &toY);
    x += fromX - toX;
    y += fromY - toY;
  }
  // A pin's own area is the pin's, whatever reaches the window from there.
  for (const ButtonTarget& target : widget->rendered_.buttons) {
    const Frame& hit = target.hitFrame;
    if (x >= hit.x && x < hit.x + hit.width && y >= hit.y && y < hit.y + hit.height) return FALSE;
  }
  widget->onBackgroundClick_();
  return TRUE;
}

void WidgetWindow::onScaleNotify(GObject*, GParamSpec*, gpointer self) {
  auto* widget = static_cast<WidgetWindow*>(self);
  if (widget->onScaleChanged_) widget->onScaleChanged_();
}

bool WidgetWindow::transparent() const {
  GtkWidget* widget = GTK_WIDGET(window_);
  return gtk_widget_get_visual(widget) == gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget)) &&
         gdk_screen_is_composited(gtk_widget_get_screen(widget));
}

void WidgetWindow::updateShape() {
  GtkWidget* widget = GTK_WIDGET(window_);
  if (shape_ != nullptr) cairo_region_destroy(shape_);
  shape_ = nullptr;
  if (transparent() || !rendered_.image) {
    gtk_widget_shape_combine_region(widget, nullptr);
    return;
  }
  // Without a compositor the corners cannot be see-through: cut the window to the widget's shape.
  shape_ = shapeOfPicture(rendered_.image.get(), rendered_.width, rendered_.height);
  gtk_widget_shape_combine_region(widget, shape_);
}

void WidgetWindow::updateShapeIn(const std::vector<Frame>& areas) {
  if (areas.empty() || transparent() || !rendered_.image) return;
  if (shape_ == nullptr) {
    updateShape();
    return;
  }
  reshapeAreas(shape_, rendered_.image.get(), rendered_.width, rendered_.height, areas);
  gtk_widget_shape_combine_region(GTK_WIDGET(window_), shape_);
}

}  // namespace brellan::host
