// A server library with only the entry points every library must export
// (none of the optional ones), for the server host's tests. Built a second
// time without mirex_set_log_file_directory.
#include <cstdint>
#include <cstring>

namespace {
int started = 0;
}

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT std::int32_t mirex_set_working_directory(const char*) { return 1; }
EXPORT std::int32_t mirex_set_app_directory(const char*) { return 1; }
#ifndef QEL_FAKE_WITHOUT_LOG_DIRECTORY
EXPORT std::int32_t mirex_set_log_file_directory(const char*) { return 1; }
#endif
EXPORT std::int32_t mirex_set_ip_bind_address(const char*) { return 1; }
EXPORT std::int32_t mirex_set_should_enforce_security(std::int32_t) { return 1; }
EXPORT std::int32_t mirex_set_should_support_ip(std::int32_t) { return 1; }
EXPORT std::int32_t mirex_set_ip_port(std::uint32_t) { return 1; }
EXPORT std::int32_t mirex_use_default_creation_map() { return 1; }
EXPORT std::int32_t mirex_start_server_without_automation() { return started = 1; }
EXPORT std::int32_t mirex_start_server() { return started = 1; }
EXPORT std::int32_t mirex_enable_automation() { return started; }
EXPORT std::int32_t mirex_stop_server() { return started = 0, 1; }
EXPORT std::int32_t mirex_server_is_started() { return started; }
EXPORT std::int32_t mirex_set_orvane_plus_mode(std::int32_t) { return 1; }
EXPORT std::int32_t mirex_get_start_server_error(char* buffer, std::uint32_t capacity) {
    if (capacity) buffer[0] = 0;
    return 0;
}
EXPORT std::int32_t mirex_get_ip_bind_address(char* buffer, std::uint32_t capacity) {
    std::strncpy(buffer, "127.0.0.1", capacity);
    return 9;
}
EXPORT const char* mirex_get_version() { return "0.0.0.1"; }
EXPORT const char* mirex_get_build_date() { return "today"; }
EXPORT const char* mirex_get_app_directory() { return ""; }
EXPORT std::int32_t mirex_register_start_hook(void (*)()) { return 1; }
EXPORT std::int32_t mirex_register_stop_hook(void (*)()) { return 1; }
EXPORT std::int32_t mirex_set_lx105_compiler_directory(const char*) { return 1; }
EXPORT std::uint32_t mirex_start_connection(void*) { return 0; }
EXPORT void mirex_messaging_call_forward(std::uint32_t, std::uint32_t, std::uint32_t, const void*) {}
EXPORT void mirex_messaging_buffer_delete(void*) {}
