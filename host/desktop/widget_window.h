#pragma once
// One widget instance on the desktop: an undecorated window of the family's size in points that shows
// a rendered frame, with a real but invisible GtkButton over each button frame. The buttons give the
// widget its keyboard use (Tab between them, Space or Enter to press) and its AT-SPI push buttons;
// below them, an invisible box per row gives AT-SPI the row's texts and the pointer its tooltip.
// With a compositor the window is transparent outside the widget's rounded shape; without one the
// window is cut to that shape, an opaque rounded card whose edge pixels are exactly the shape's. The
// visual is chosen when the window is made: when the screen starts or stops compositing, the host makes
// the window again.

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "host/desktop/rendered_widget.h"

namespace brellan::host {

class WidgetWindow {
 public:
  // `onScaleChanged` runs when the window moves to a monitor of another scale factor: render again.
  WidgetWindow(int widthPoints, int heightPoints, const char* title, std::function<void()> onScaleChanged);
  ~WidgetWindow();
  WidgetWindow(const WidgetWindow&) = delete;
  WidgetWindow& operator=(const WidgetWindow&) = delete;

  GtkWindow* window() const { return window_; }
  int scaleFactor() const;
  int widthPoints() const { return width_; }
  int heightPoints() const { return height_; }

  // Shows the frame: replaces the picture and rebuilds the buttons, keeping the keyboard focus on the
  // button of the same action (the pin of the same session id), wherever its row moved.
  void show(RenderedWidget rendered);
  const RenderedWidget& shown() const { return rendered_; }
  // What a click with the first button away from the pins does (open the widget's application).
  void setOnBackgroundClick(std::function<void()> onClick) { onBackgroundClick_ = std::move(onClick); }

 private:
  static gboolean onDraw(GtkWidget*, cairo_t*, gpointer self);
  static void onClicked(GtkButton*, gpointer self);
  static void onScaleNotify(GObject*, GParamSpec*, gpointer self);
  static gboolean onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self);
  void showRows();
  void followFocusedAction(const std::string& focusedAction);
  void place(GtkWidget* child, const Frame& frame);
  bool transparent() const;
  void updateShape();
  void updateShapeIn(const std::vector<Frame>& areas);

  GtkWindow* window_ = nullptr;
  GtkWidget* fixed_ = nullptr;
  std::vector<GtkWidget*> buttons_;
  std::vector<GtkWidget*> rows_;
  cairo_region_t* shape_ = nullptr;  // the window's shape without a compositor, kept for partial frames
  RenderedWidget rendered_;
  int width_;
  int height_;
  std::function<void()> onScaleChanged_;
  std::function<void()> onBackgroundClick_;
};

}  // namespace brellan::host
