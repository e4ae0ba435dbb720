#include "qel/platform/toolkit_criticals.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <string>

namespace qel::platform::testing {
namespace {

// The writer also receives what the per-domain handlers pass on to GLib's
// default handler; it counts only what came past them.
thread_local bool in_handler = false;

bool is_critical(GLogLevelFlags level) { return (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) != 0; }

void fail_on_critical(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (is_critical(level)) ADD_FAILURE() << (domain ? domain : "") << " critical: " << (message ? message : "");
    in_handler = true;
    g_log_default_handler(domain, level, message, nullptr);
    in_handler = false;
}

GLogWriterOutput write_log(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    if (!in_handler && is_critical(level)) {
        std::string domain, message;
        for (gsize i = 0; i < count; ++i) {
            if (fields[i].length >= 0) continue;  // binary field: not text
            const std::string key = fields[i].key;
            if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
            if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
        }
        ADD_FAILURE() << domain << " critical: " << message;
    }
    return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void fail_tests_on_toolkit_criticals() {
    const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL);
    for (const char* domain :
         {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "GdkPixbuf", "Pango", "Atk", "Gtk-Atk"})
        g_log_set_handler(domain, levels, fail_on_critical, nullptr);
    g_log_set_default_handler(fail_on_critical, nullptr);
    // The writer can be set once per process.
    static const bool writer_set = [] {
        g_log_set_writer_func(write_log, nullptr, nullptr);
        return true;
    }();
    (void)writer_set;
}

}  // namespace qel::platform::testing
