/* Entry points of the communications-server library. Texts are
 * NUL-terminated UTF-8, flags 0 or 1; an integer result is nonzero for
 * success. Frames crossing mirex_messaging_call_forward and the callback
 * are: session number (32-bit big-endian), message type (32-bit
 * big-endian), body. The callback runs on the server's own thread. */
#ifndef QEL_PLATFORM_MIREXLIB3_H
#define QEL_PLATFORM_MIREXLIB3_H

#include <stdint.h>

#if defined(_WIN32)
#define MIREX_CALL __stdcall
#define MIREX_API __declspec(dllexport)
#else
#define MIREX_CALL
#define MIREX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* event 1: one frame of size bytes in buffer (return it with
 * mirex_messaging_buffer_delete); event 2: the connection closed. Returns 1. */
typedef int32_t(MIREX_CALL* mirex_messaging_callback)(uint32_t connection_id, uint32_t event, uint32_t size,
                                                      void* buffer);
typedef void(MIREX_CALL* TMirexServerMessage)(void);

MIREX_API int32_t MIREX_CALL mirex_set_working_directory(const char* dir);
MIREX_API int32_t MIREX_CALL mirex_set_app_directory(const char* dir);
MIREX_API int32_t MIREX_CALL mirex_set_log_file_directory(const char* dir);
MIREX_API int32_t MIREX_CALL mirex_set_ip_bind_address(const char* address);
MIREX_API int32_t MIREX_CALL mirex_set_should_enforce_security(int32_t flag);
MIREX_API int32_t MIREX_CALL mirex_set_should_support_ip(int32_t flag);
MIREX_API int32_t MIREX_CALL mirex_set_ipv6_service_enabled(int32_t flag);
MIREX_API int32_t MIREX_CALL mirex_get_ipv6_service_enabled(void);
MIREX_API int32_t MIREX_CALL mirex_set_ip_port(uint32_t port);
MIREX_API int32_t MIREX_CALL mirex_use_default_creation_map(void);
MIREX_API int32_t MIREX_CALL mirex_start_server_without_automation(void);
MIREX_API int32_t MIREX_CALL mirex_start_server(void);
MIREX_API int32_t MIREX_CALL mirex_enable_automation(void);
MIREX_API int32_t MIREX_CALL mirex_stop_server(void);
MIREX_API int32_t MIREX_CALL mirex_server_is_started(void);
MIREX_API int32_t MIREX_CALL mirex_set_orvane_plus_mode(int32_t mode);
MIREX_API int32_t MIREX_CALL mirex_set_tasks_supported(int32_t mask);
MIREX_API int32_t MIREX_CALL mirex_get_tasks_supported(void);
/* Copy the text into buffer (capacity bytes, NUL included); returns its length. */
MIREX_API int32_t MIREX_CALL mirex_get_start_server_error(char* buffer, uint32_t capacity);
MIREX_API int32_t MIREX_CALL mirex_get_ip_bind_address(char* buffer, uint32_t capacity);
MIREX_API const char* MIREX_CALL mirex_get_version(void);
MIREX_API const char* MIREX_CALL mirex_get_build_date(void);
MIREX_API const char* MIREX_CALL mirex_get_app_directory(void);
MIREX_API void MIREX_CALL mirex_on_device_change(void);
MIREX_API int32_t MIREX_CALL mirex_register_start_hook(TMirexServerMessage hook);
MIREX_API int32_t MIREX_CALL mirex_register_stop_hook(TMirexServerMessage hook);
MIREX_API int32_t MIREX_CALL mirex_set_lx105_compiler_directory(const char* dir);
/* Returns the connection id, 0 when the server is not running. */
MIREX_API uint32_t MIREX_CALL mirex_start_connection(mirex_messaging_callback callback);
/* operation 1: hand over one frame; operation 2 (size 0, no buffer): close. */
MIREX_API void MIREX_CALL mirex_messaging_call_forward(uint32_t connection_id, uint32_t operation, uint32_t size,
                                                        const void* buffer);
MIREX_API void MIREX_CALL mirex_messaging_buffer_delete(void* buffer);

#ifdef __cplusplus
}
#endif

#endif
