// What the Trellan router expects of a link (a port) and of a cipher. The
// router owns neither: ports are created outside, registered with
// Router::add_port and checked with InstanceValidator before use; ciphers are
// shared per source address (4095 serves every address without its own).
#pragma once

#include "qel/core/instance_validator.h"
#include "qel/core/shared_ptr.h"
#include "qel/core/strings.h"
#include "qel/trellan/message.h"

namespace Qel::Trellan {

class PortBase : public Qel::InstanceValidator {
public:
  ~PortBase() override = default;
  // A message for that neighbour waits in the router; open the link if need be.
  virtual void on_message_ready(uint16 neighbour, uint32 priority) = 0;
  // Send at once on this port (broadcasts, goodbye, hello requests).
  virtual void transmit_message(const Qel::SharedPtr<Message>& message) = 0;
  virtual void on_message_withdrawn(uint16 neighbour) = 0;
  virtual uint16 get_beacon_interval() = 0;      // seconds
  virtual uint16 get_verify_interval() = 0;      // seconds
  virtual uint32 get_worst_case_response() = 0;  // milliseconds
  virtual HopMetric get_hop_metric() = 0;
  virtual bool session_is_open(uint16 source, uint16 destination) = 0;
  virtual bool is_ready() = 0;
  virtual bool link_is_active() = 0;
  virtual bool suppresses_hello() = 0;
  virtual void on_neighbour_goodbye(uint16 address) = 0;
  virtual bool is_neighbour_allowed(uint16 address) = 0;
  virtual bool is_dialed_link() = 0;
  virtual void on_route_used(uint16 source, uint16 destination) = 0;
  virtual StrAsc get_name() = 0;
};

class CipherBase {
public:
  virtual ~CipherBase() = default;
  // The largest body that may be sent to a node that uses this cipher.
  virtual uint32 get_max_payload() = 0;
  virtual void encode(StrBin& out, const void* bytes, uint32 count) = 0;
  virtual void decode(StrBin& out, const void* bytes, uint32 count) = 0;
  // The 4-bit code that names the cipher in an encrypted envelope.
  virtual uint8 get_cipher_code() = 0;
  // The first bytes of the envelope, given before encoding or decoding.
  virtual void set_envelope_header(const void* bytes, uint32 count) = 0;
};

}  // namespace Qel::Trellan
