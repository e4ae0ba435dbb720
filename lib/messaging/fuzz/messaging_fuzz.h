// Fuzz entry points of the tools' messaging library: each takes one input
// and must neither crash, hang nor allocate beyond what the input's length
// allows; bad input is refused or read as a failure.
#pragma once

#include "qel/core/version_number.h"
#include "qel/messaging/message.h"

#include <cstddef>
#include <cstdint>

namespace Qel::Fuzz {

// A router client put straight into its request-sent state, so that a reply
// body can be handed to it without a server.
template <class Client>
class Armed : public Client {
public:
  template <class Callback>
  void arm(Callback* callback, const char* server_version = "1.3.14.2") {
    this->client_ = callback;
    this->request_state_ = Client::state_request_sent;
    this->server_version_ = Qel::VersionNumber(server_version);
  }
  // A failure of the router base (its codes 0 to 5).
  void fail(uint32_t code) { this->on_router_failure(code); }
  void feed(uint32_t type, const uint8_t* body, size_t size) {
    Qel::Messaging::Message message(0, type);
    message.write_bytes(body, uint32_t(size));
    message.set_read_position(Qel::Messaging::Message::header_size);
    this->on_message(nullptr, message);
  }
};

// A value name (with array subscripts) as the data requests parse it.
int value_name_one_input(const uint8_t* data, size_t size);
// Reply bodies handed to the router clients: get-settings (504), set-settings
// (506), ping (515; the first byte picks the server version) and node
// command (523) acknowledgements.
int settings_getter_reply_one_input(const uint8_t* data, size_t size);
int settings_setter_reply_one_input(const uint8_t* data, size_t size);
int ping_reply_one_input(const uint8_t* data, size_t size);
int trelctrl_reply_one_input(const uint8_t* data, size_t size);
// A device's settings list (the body of 202, or of 305 and 306 after the
// transaction) read through the device-setting factory.
int device_settings_list_one_input(const uint8_t* data, size_t size);

}  // namespace Qel::Fuzz
