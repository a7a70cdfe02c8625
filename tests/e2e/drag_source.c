/* A small drag source for the end-to-end test: a window with one button that a user
 * (here xdotool) drags onto another program. It offers the folder given on the command
 * line as text/uri-list, allows copy and move like a file manager, and prints what the
 * drop target answered, so the test can check that a drop arrived as a copy. */
#include <gtk/gtk.h>
#include <stdio.h>

static gchar *folder_uri;

static void on_drag_data_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *data,
                             guint info, guint time, gpointer user_data) {
    (void)widget; (void)context; (void)info; (void)time; (void)user_data;
    gchar *uris[] = {folder_uri, NULL};
    gtk_selection_data_set_uris(data, uris);
}

static void on_drag_data_delete(GtkWidget *widget, GdkDragContext *context, gpointer user_data) {
    (void)widget; (void)context; (void)user_data;
    /* A file manager deletes the source here; only report it. */
    printf("drop-action move\n");
    fflush(stdout);
}

static void on_drag_end(GtkWidget *widget, GdkDragContext *context, gpointer user_data) {
    (void)widget; (void)user_data;
    GdkDragAction action = gdk_drag_context_get_selected_action(context);
    printf("drag-end action=%s\n", action == GDK_ACTION_COPY   ? "copy"
                                   : action == GDK_ACTION_MOVE ? "move"
                                   : action == 0               ? "none"
                                                               : "other");
    fflush(stdout);
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    if (argc != 3) {
        fprintf(stderr, "usage: %s FOLDER TITLE\n", argv[0]);
        return 2;
    }
    GError *error = NULL;
    folder_uri = g_filename_to_uri(argv[1], NULL, &error);
    if (!folder_uri) {
        fprintf(stderr, "%s\n", error->message);
        return 2;
    }
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), argv[2]);
    gtk_window_set_default_size(GTK_WINDOW(window), 160, 60);
    GtkWidget *button = gtk_button_new_with_label("Ordner");
    gtk_container_add(GTK_CONTAINER(window), button);

    gtk_drag_source_set(button, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY | GDK_ACTION_MOVE);
    gtk_drag_source_add_uri_targets(button);
    g_signal_connect(button, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
    g_signal_connect(button, "drag-data-delete", G_CALLBACK(on_drag_data_delete), NULL);
    g_signal_connect(button, "drag-end", G_CALLBACK(on_drag_end), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    gtk_widget_show_all(window);
    printf("ready\n");
    fflush(stdout);
    gtk_main();
    return 0;
}
