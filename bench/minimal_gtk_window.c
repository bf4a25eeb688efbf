/* The floor of the memory benchmark: the smallest GTK 3 program with one undecorated window of a
   medium widget's size, drawn by Cairo. Whatever brellan-widget takes beyond this is its own. */
#include <gtk/gtk.h>

static gboolean draw(GtkWidget *widget, cairo_t *cr, gpointer data) {
  (void)widget;
  (void)data;
  cairo_set_source_rgb(cr, 0.975, 0.975, 0.98);
  cairo_paint(cr);
  return FALSE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 364, 170);
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "draw", G_CALLBACK(draw), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
