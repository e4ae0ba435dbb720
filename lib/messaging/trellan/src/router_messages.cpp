// Moving messages: routing and the queue of unrouted messages, delivery
// failures, the node commands, dispatch by protocol, encrypted envelopes and
// the debug report.
#include "qel/core/process.h"
#include "log_text.h"
#include "qel/core/strings.h"
#include "qel/core/signature.h"
#include "qel/trellan/router.h"
#include "qel/trellan/transaction.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace Qel::Trellan {

namespace {

bool is_ctrl_or_blp5(const Message& m) {
  return m.protocol == Message::protocol_trelctrl || m.protocol == Message::protocol_blp5;
}
uint8 stored_byte(const Message& m, uint32 offset) { return m.get_data()[offset]; }

// The header fields an encrypted envelope and its inner message share.
void copy_header_fields(const Message& from, Message& to) {
  to.expect_more = from.expect_more;
  to.physical_source = from.physical_source;
  to.physical_destination = from.physical_destination;
  to.port = from.port;
  to.priority = from.priority;
  to.source = from.source;
  to.destination = from.destination;
  to.hop_count = from.hop_count;
  to.use_port = from.use_port;
  to.response_time = from.response_time;
  to.link_must_be_open = from.link_must_be_open;
}
}  // namespace

const char* Router::failure_text(uint32 code, int32 protocol) {
  static const char* const texts[] = {"unrecognised failure",
                                      "unreachable destination",
                                      "unreachable high level protocol",
                                      "timed out or resource error",
                                      "unsupported message type",
                                      "malformed message",
                                      "failed static route",
                                      "message length larger than 64 bytes",
                                      "message length larger than 90 bytes",
                                      "message length larger than 128 bytes",
                                      "message length larger than 256 bytes",
                                      "message length larger than 512 bytes",
                                      "an unsupported cipher or an invalid encryption key was used",
                                      "encryption is required"};
  if (code == failure_unreachable_protocol && protocol == Message::protocol_encrypted)
    return "encryption is not supported";
  return code < 14 ? texts[code] : texts[0];
}

// ---- The queue

std::optional<Router::next_hop> Router::next_hop_of(const Message& message) const {
  if (message.use_port) return next_hop{message.port, message.physical_destination};
  if (const route_type* route = route_of(message.destination)) return next_hop{route->port, route->neighbour};
  return std::nullopt;
}

void Router::insert_unrouted(const message_handle& message) {
  // After every message of the same or a higher priority.
  auto position = unrouted_.end();
  while (position != unrouted_.begin() && (*std::prev(position))->priority < message->priority) --position;
  unrouted_.insert(position, message);
  if (message->link_must_be_open) ++link_must_be_open_count_;
}

std::list<Router::message_handle>::iterator Router::erase_unrouted(std::list<message_handle>::iterator it) {
  if ((*it)->link_must_be_open) --link_must_be_open_count_;
  return unrouted_.erase(it);
}

void Router::on_port_message(PortBase* port, const message_handle& message) {
  if (shutting_down_) return;
  message->port = port;
  if (message->destination != this_node_address_ && message->destination != Message::broadcast_address) {
    forward_message(message);
    return;
  }
  if (!on_message(message)) on_message_not_handled(message);
}

void Router::forward_message(const message_handle& message) {
  // A message that has made its last hop is dropped without notice.
  if (message->hop_count < max_hop_count && !route_message(message))
    send_delivery_failure(*message, failure_unreachable);
}

bool Router::route_message(const message_handle& message) {
  if (message->destination == Message::broadcast_address) {
    message->physical_source = this_node_address_;
    message->reset_age();
    for (PortBase* port : std::vector<PortBase*>(ports_)) port->transmit_message(message);
    on_message_sent(message);
    on_message(message);
    return true;
  }
  if (message->destination == this_node_address_) {
    on_message_sent(message);
    on_message(message);
    return true;
  }
  const auto hop = next_hop_of(*message);
  if (!hop || !Qel::InstanceValidator::is_valid<PortBase>(hop->port)) return false;
  message->physical_source = this_node_address_;
  message->reset_age();
  insert_unrouted(message);
  if (!message->link_must_be_open && link_must_be_open_count_ != 0) {
    for (auto it = unrouted_.begin(); it != unrouted_.end();) {
      if (it->get() != message.get() && (*it)->link_must_be_open && (*it)->destination == message->destination)
        it = erase_unrouted(it);
      else
        ++it;
    }
  }
  hop->port->on_message_ready(hop->neighbour, uint32(message->priority));
  return true;
}

bool Router::send_message(const message_handle& message) {
  if (shutting_down_) return false;
  message->expect_more = 0;
  if (message->destination != Message::broadcast_address) {
    for (const auto& [key, transaction] : transactions_) {
      if (transaction->get_destination() == message->destination && !transaction->keeps_link()) {
        message->expect_more = 1;
        break;
      }
    }
  }
  message->source = this_node_address_;
  return route_message(message);
}

void Router::on_message_not_handled(const message_handle& message) {
  send_delivery_failure(*message, failure_unsupported_type);
}

void Router::send_delivery_failure(Message& message, uint8 code) {
  if (shutting_down_) return;
  uint8 type = 0;
  if (message.bytes_left() > 0) type = stored_byte(message, message.get_read_position());
  message.set_read_position(message.get_header_length());
  if (message.hop_count >= max_hop_count) return;
  if (is_ctrl_or_blp5(message) && type >= 128) return;
  message_handle failure(new TrelCtrlMessage);
  static_cast<TrelCtrlMessage&>(*failure).set_message_type(TrelCtrlMessage::type_delivery_failure);
  failure->destination = message.source;
  failure->priority = 3;
  failure->write_byte(code);
  failure->write_uint2(header_word_a(message));
  failure->write_uint2(header_word_b(message));
  failure->write_bytes(message.get_data(), std::min<uint32>(16, message.bytes_stored()));
  send_message(failure);
}

void Router::on_delivery_failure_message(const message_handle& message) {
  message->set_read_position(message->get_header_length());
  const uint8 code = message->read_byte();
  const uint16 word_a = message->read_uint2();
  const uint16 word_b = message->read_uint2();
  const uint32 rest = message->bytes_left();
  Message failed(message->get_data() + message->get_read_position(), rest, 0, true);
  failed.protocol = word_a >> 12;
  failed.hop_count = uint8(word_b >> 12);
  failed.destination = word_a & 0xFFF;
  failed.source = word_b & 0xFFF;
  on_delivery_failure(code <= 14 ? code : 0, failed);
  if (code == failure_unreachable) {
    neighbour_handle neighbour = find_neighbour(message->physical_source);
    if (neighbour && neighbour->hello_count == 0) neighbour->hello_count = 1;
    auto record = routers_.find(message->source);
    if (record != routers_.end()) record->second->get_list = true;
  }
}

void Router::on_delivery_failure(uint32 code, Message& message) {
  log_comms(
      2,
      StrAsc(
          (std::string("delivery failure received") + log_separator + failure_text(code, message.protocol)).c_str()));
  if (!is_ctrl_or_blp5(message) || message.bytes_stored() < 2) return;
  auto found = transactions_.find(key_of(stored_byte(message, 1), message.destination));
  if (found == transactions_.end()) return;
  tran_handle transaction = found->second;
  transaction->on_failure(code >= 14 ? 0 : code);
}

bool Router::message_fails_for(const Message& message, PortBase* port, uint16 neighbour) const {
  if (message.use_port) return message.port == port && message.physical_destination == neighbour;
  const route_type* route = route_of(message.destination);
  if (route == nullptr) return true;
  return route->port == port && (neighbour == 0 || route->neighbour == neighbour);
}

void Router::on_port_delivery_failure(PortBase* port, uint16 neighbour) {
  if (shutting_down_) return;
  log_debug("Qel::Trellan::Router::on_port_delivery_failure", "entering method");
  std::vector<message_handle> failed;
  for (auto it = unrouted_.begin(); it != unrouted_.end();) {
    if (message_fails_for(**it, port, neighbour)) {
      failed.push_back(*it);
      it = erase_unrouted(it);
    } else {
      ++it;
    }
  }
  if (neighbour == 0) {
    std::vector<uint16> on_port;
    for (const auto& [a, n] : neighbours_)
      if (n->port == port) on_port.push_back(a);
    for (uint16 a : on_port) on_neighbour_lost(port, a);
  } else {
    on_neighbour_lost(port, neighbour);
  }
  for (auto& message : failed) send_delivery_failure(*message, failure_timed_out);
  handling_delivery_failure_ = true;
  std::vector<tran_handle> holders;
  if (current_focus_) holders.push_back(current_focus_);
  holders.insert(holders.end(), focus_requests_.begin(), focus_requests_.end());
  for (auto& holder : holders) {
    const route_type* route = route_of(holder->get_destination());
    if (route == nullptr || (route->port == port && (neighbour == 0 || route->neighbour == neighbour))) {
      if (Qel::InstanceValidator::is_valid<TrellanTran>(holder.get())) holder->on_failure(failure_unreachable);
      if (current_focus_.get() == holder.get()) current_focus_ = nullptr;
    }
  }
  handling_delivery_failure_ = false;
  start_next_focus();
  log_debug("Qel::Trellan::Router::on_port_delivery_failure", "leaving method");
}

void Router::review_unrouted_messages() {
  std::vector<message_handle> failed;
  for (auto it = unrouted_.begin(); it != unrouted_.end();) {
    Message& message = **it;
    bool fails = false;
    const route_type* route = message.use_port ? nullptr : route_of(message.destination);
    if (route == nullptr) {
      if (message.use_port && Qel::InstanceValidator::is_valid<PortBase>(message.port)) {
        if (!message.port->link_is_active())
          message.port->on_message_ready(message.physical_destination, uint32(message.priority));
      } else {
        fails = true;
      }
    } else {
      bool expired = false;
      if (message.age() > max_queue_age_ms) {
        if (route->port->link_is_active() && !route->port->is_dialed_link())
          expired = true;
        else
          message.reset_age();
      }
      if (!route->port->link_is_active()) {
        message.reset_age();
        if (message.link_must_be_open)
          fails = true;
        else
          route->port->on_message_ready(route->neighbour, uint32(message.priority));
      }
      fails = fails || expired;
    }
    if (fails) {
      failed.push_back(*it);
      it = erase_unrouted(it);
    } else {
      ++it;
    }
  }
  for (auto& message : failed) {
    log_debug("Qel::Trellan::Router::onOneShotFired", "sending delivery fault");
    send_delivery_failure(*message, failure_timed_out);
  }
}

bool Router::get_next_message(PortBase* port, uint16 neighbour, message_handle& out) {
  out = nullptr;
  if (shutting_down_) return false;
  for (auto it = unrouted_.begin(); it != unrouted_.end();) {
    const auto hop = next_hop_of(**it);
    if (!hop || hop->port != port || hop->neighbour != neighbour) {
      ++it;
      continue;
    }
    message_handle found = *it;
    it = erase_unrouted(it);
    Qel::SharedPtr<CipherBase> cipher;
    if (must_encrypt(*found)) {
      cipher = cipher_for(found->destination);
      if (!cipher) {
        // Never sent in plain: the node's own transaction fails here, a
        // passing message draws the failure to its source.
        if (found->source == this_node_address_)
          on_delivery_failure(failure_encryption_required, *found);
        else
          send_delivery_failure(*found, failure_encryption_required);
        continue;
      }
    }
    // One more hop on every forward; a message at 15 is dropped on arrival.
    if (found->hop_count < max_hop_count) ++found->hop_count;
    found->physical_source = this_node_address_;
    found->physical_destination = neighbour;
    found->port = port;
    out = found;
    on_message_sent(out);
    if (cipher) out = encrypt(found, cipher);
    return true;
  }
  return false;
}

bool Router::withdraw_message(const message_handle& message) {
  if (shutting_down_) return false;
  auto found = std::find_if(unrouted_.begin(), unrouted_.end(),
                            [&](const message_handle& m) { return m.get() == message.get(); });
  if (found == unrouted_.end()) return false;
  erase_unrouted(found);
  if (const route_type* route = route_of(message->destination)) route->port->on_message_withdrawn(route->neighbour);
  return true;
}

uint32 Router::count_waiting_messages(PortBase* port, uint16 neighbour) const {
  uint32 count = 0;
  for (const auto& message : unrouted_) {
    const auto hop = next_hop_of(*message);
    if (hop && hop->port == port && (neighbour == 0 || hop->neighbour == neighbour)) ++count;
  }
  return count;
}

int32 Router::get_highest_priority(PortBase* port) const {
  int32 highest = 0;
  for (const auto& [key, transaction] : transactions_) {
    if (transaction->is_closing()) continue;
    const route_type* route = route_of(transaction->get_destination());
    if (route != nullptr && route->port == port) highest = std::max(highest, transaction->get_priority());
  }
  for (const auto& message : unrouted_) {
    const route_type* route = route_of(message->destination);
    if ((route != nullptr && route->port == port) || (message->use_port && message->port == port))
      highest = std::max(highest, message->priority);
  }
  return highest;
}

bool Router::port_has_work(PortBase* port) const {
  if (count_waiting_messages(port, 0) != 0) return true;
  auto through = [&](const tran_handle& t) {
    const route_type* route = t ? route_of(t->get_destination()) : nullptr;
    return route != nullptr && route->port == port;
  };
  if (through(control_)) return true;
  for (const auto& [key, transaction] : transactions_)
    if (through(transaction)) return true;
  return false;
}

void Router::on_message_sent(const message_handle& message) {
  if (!is_ctrl_or_blp5(*message) || message->bytes_stored() < 2) return;
  auto found = transactions_.find(key_of(stored_byte(*message, 1), message->destination));
  if (found == transactions_.end()) return;
  tran_handle transaction = found->second;
  transaction->on_sending_message(message);
  if (transaction->get_report_handle() != -1) report_sent(transaction->get_report_handle(), LgrDate::now());
}

// ---- Node commands

void Router::send_answer(const message_handle& command, uint8 type, const std::vector<uint8>& body,
                         bool direct_in_leaf_mode) {
  message_handle answer(new TrelCtrlMessage);
  auto& control = static_cast<TrelCtrlMessage&>(*answer);
  control.set_message_type(type);
  control.set_transaction(stored_byte(*command, 1));
  answer->priority = command->priority;
  answer->destination = command->source;
  if (!body.empty()) answer->write_bytes(body.data(), uint32(body.size()));
  if (direct_in_leaf_mode && leaf_node_) {
    answer->port = command->port;
    answer->physical_destination = command->physical_source;
    answer->use_port = true;
  }
  send_message(answer);
}

void Router::on_echo_cmd(const message_handle& message) {
  if (message->bytes_left() > 7) message->set_read_position(message->get_read_position() + 8);
  const auto now = Qel::floor_divide(LgrDate::now().get_nanoseconds(), LgrDate::nsec_per_sec);
  std::vector<uint8> body;
  for (uint32 v : {uint32(now.quotient), uint32(now.remainder)})
    for (int shift = 24; shift >= 0; shift -= 8) body.push_back(uint8(v >> shift));
  const uint8* payload = message->get_data() + message->get_read_position();
  body.insert(body.end(), payload, payload + message->bytes_left());
  send_answer(message, TrelCtrlMessage::type_echo + TrelCtrlMessage::type_response, body, true);
}

void Router::on_remote_echo_cmd(const message_handle& message) {
  try {
    const uint16 address = message->read_uint2();
    const uint16 size = message->read_uint2();
    tran_handle echo(new TranEcho(this, timer_, message->priority, address, nullptr, size, message->source,
                                  stored_byte(*message, 1), leaf_node_ ? message->physical_source : 0,
                                  leaf_node_ ? message->port : nullptr));
    open_transaction(echo);
  } catch (const std::exception&) {
  }
}

void Router::on_get_port_names_cmd(const message_handle& message) {
  std::vector<uint8> body;
  for (PortBase* port : ports_) {
    const StrAsc name = port->get_name();
    body.insert(body.end(), name.c_str(), name.c_str() + name.length());
    body.push_back(0);
  }
  send_answer(message, TrelCtrlMessage::type_get_port_names + TrelCtrlMessage::type_response, body, true);
}

void Router::on_send_hello_request_cmd(const message_handle& message) {
  try {
    std::string name;
    message->read_asciiz(name);
    uint8 result = 1;
    for (PortBase* port : ports_) {
      const StrAsc port_name = port->get_name();
      if (Qel::same_ignoring_case(port_name.c_str(), name)) {
        message_handle request(new TrelCtrlMessage);
        static_cast<TrelCtrlMessage&>(*request).set_message_type(TrelCtrlMessage::type_hello_request);
        request->destination = Message::broadcast_address;
        request->source = this_node_address_;
        request->physical_source = this_node_address_;
        port->transmit_message(request);
        result = 0;
        break;
      }
    }
    send_answer(message, TrelCtrlMessage::type_send_hello_request + TrelCtrlMessage::type_response, {result}, true);
  } catch (const std::exception&) {
  }
}

// ---- Dispatch

bool Router::on_message(const message_handle& message) {
  bool taken = false;
  try {
    switch (message->protocol) {
      case Message::protocol_trelctrl:
        taken = message->bytes_stored() < 2 || on_trelctrl_message(message_handle(new TrelCtrlMessage(*message)));
        break;
      case Message::protocol_blp5:
        if (message->bytes_stored() < 2) {
          taken = true;
        } else {
          message_handle blp5(new Blp5Message(*message));
          taken = on_blp5_message(blp5) || stored_byte(*message, 0) == 20;
        }
        break;
      case Message::protocol_encrypted:
        taken = on_encrypted_message(message);
        break;
      default:
        taken = false;
    }
  } catch (const std::exception& e) {
    log_debug("Qel::Trellan::Router::on_message", e.what());
    taken = false;
  }
  try {
    check_neighbours();
  } catch (const std::exception& e) {
    log_debug("Qel::Trellan::Router::on_message", e.what());
  }
  return taken;
}

bool Router::on_trelctrl_message(const message_handle& message) {
  try {
    switch (stored_byte(*message, 0)) {
      case TrelCtrlMessage::type_echo: on_echo_cmd(message); return true;
      case TrelCtrlMessage::type_hello: on_hello_cmd(message); return true;
      case TrelCtrlMessage::type_send_neighbours: on_send_neighbours_cmd(message); return true;
      case TrelCtrlMessage::type_get_neighbours: on_get_neighbours_cmd(message); return true;
      case TrelCtrlMessage::type_reset_routes: on_reset_routes_cmd(message); return true;
      case TrelCtrlMessage::type_goodbye: on_goodbye_cmd(message); return true;
      case TrelCtrlMessage::type_hello_request: on_hello_request_cmd(message); return true;
      case TrelCtrlMessage::type_remote_echo: on_remote_echo_cmd(message); return true;
      case TrelCtrlMessage::type_get_port_names: on_get_port_names_cmd(message); return true;
      case TrelCtrlMessage::type_send_hello_request: on_send_hello_request_cmd(message); return true;
      case TrelCtrlMessage::type_delivery_failure: on_delivery_failure_message(message); return true;
      case 131: return true;
      default: break;
    }
    auto found = transactions_.find(key_of(stored_byte(*message, 1), message->source));
    if (found == transactions_.end()) return false;
    tran_handle transaction = found->second;
    report_received(transaction->get_report_handle(), LgrDate::now());
    transaction->on_trelctrl_message(message);
    return true;
  } catch (const std::exception& e) {
    log_debug("Qel::Trellan::Router::on_trelctrl_message", e.what());
    return false;
  }
}

bool Router::on_blp5_message(const message_handle& message) {
  try {
    auto found = transactions_.find(key_of(stored_byte(*message, 1), message->source));
    if (found == transactions_.end()) return false;
    tran_handle transaction = found->second;
    report_received(transaction->get_report_handle(), LgrDate::now());
    transaction->on_blp5_message(message);
    return true;
  } catch (const std::exception& e) {
    log_debug("Qel::Trellan::Router::on_blp5_message", e.what());
    return false;
  }
}

// ---- Ciphers and encrypted envelopes

Qel::SharedPtr<CipherBase> Router::cipher_for(uint16 address) const {
  auto found = ciphers_.find(address);
  if (found == ciphers_.end()) found = ciphers_.find(Message::broadcast_address);
  return found == ciphers_.end() ? Qel::SharedPtr<CipherBase>() : found->second;
}

void Router::set_cipher(uint16 address, const Qel::SharedPtr<CipherBase>& cipher) {
  if (cipher)
    ciphers_[address] = cipher;
  else
    ciphers_.erase(address);
}

void Router::remove_cipher(uint16 address) { set_cipher(address, Qel::SharedPtr<CipherBase>()); }

bool Router::must_encrypt(const Message& message) {
  if (message.protocol == Message::protocol_blp5) return message.encrypted;
  if (message.protocol != Message::protocol_trelctrl || message.bytes_stored() < 2) return false;
  switch (stored_byte(message, 0)) {
    case 7: case 8: case 15: case 16: case 17: case 18: case 19:
    case 135: case 136: case 143: case 144: case 145: case 146: case 147:
      return message.encrypted;
    default:
      return false;
  }
}

uint32 Router::get_max_body_len(uint16 address) {
  const auto cipher = cipher_for(address);
  return cipher ? cipher->get_max_payload() : Message::max_body_len;
}

Router::message_handle Router::encrypt(const message_handle& plain, const Qel::SharedPtr<CipherBase>& cipher) {
  message_handle envelope(new Message(0));
  copy_header_fields(*plain, *envelope);
  envelope->protocol = Message::protocol_encrypted;
  const uint32 count = plain->bytes_stored();
  envelope->write_byte(uint8((plain->protocol << 4) + (cipher->get_cipher_code() & 0x0F)));
  envelope->write_uint2(uint16(count));
  envelope->write_uint2(Qel::calc_signature(plain->get_data(), count, 0xAAAA));
  cipher->set_envelope_header(envelope->get_data(), 5);
  StrBin cipher_text;
  cipher->encode(cipher_text, plain->get_data(), count);
  envelope->write_bytes(cipher_text.storage(), cipher_text.length());
  return envelope;
}

bool Router::on_encrypted_message(const message_handle& message) {
  try {
    message->set_read_position(message->get_header_length());
    const uint8 codes = message->read_byte();
    const uint16 content_length = message->read_uint2();
    const uint16 signature = message->read_uint2();
    const auto cipher = cipher_for(message->source);
    if (!cipher || cipher->get_cipher_code() != (codes & 0x0F)) throw std::invalid_argument("unsupported cipher");
    if (content_length > message->bytes_left()) throw std::invalid_argument("invalid content length");
    cipher->set_envelope_header(message->get_data(), 5);
    StrBin plain;
    cipher->decode(plain, message->get_data() + message->get_read_position(), message->bytes_left());
    // The plain text may come out shorter than the cipher text.
    if (content_length > plain.length()) throw std::invalid_argument("invalid content length");
    if (Qel::calc_signature(plain.storage(), content_length, 0xAAAA) != signature)
      throw std::invalid_argument("invalid content signature");
    message_handle inner(new Message(plain.storage(), content_length, 0, true));
    copy_header_fields(*message, *inner);
    inner->protocol = codes >> 4;
    inner->encrypted = true;
    return on_message(inner);
  } catch (const std::exception& e) {
    log_comms(2, StrAsc((std::string("encrypted message decode failed") + log_separator + e.what() + "\"").c_str()));
    return true;
  }
}

// ---- Debug report

void Router::write_transaction_text(std::ostream& out, TrellanTran& transaction) const {
  transaction.format(out);
  out << log_separator << "dest: " << transaction.get_destination() << log_separator
      << "tran: " << unsigned(transaction.get_transaction_number());
}

void Router::log_debug_report() {
  log_debug("Qel::Trellan::Router", "start debug report");
  for (PortBase* port : ports_) {
    std::ostringstream text;
    text << port->get_name().c_str() << log_separator << (port->link_is_active() ? "active" : "offline")
         << log_separator << "beacon: " << port->get_beacon_interval() << log_separator
         << "verify: " << port->get_verify_interval() << log_separator
         << "response: " << port->get_worst_case_response() << log_separator
         << "waiting: " << count_waiting_messages(port, 0);
    log_debug("Qel::Trellan::Router Port", StrAsc(text.str().c_str()));
  }
  for (const auto& message : unrouted_) {
    std::ostringstream text;
    message->format(text);
    log_debug("Qel::Trellan::Router Unrouted Message", StrAsc(text.str().c_str()));
  }
  for (const auto& [key, transaction] : transactions_) {
    std::ostringstream text;
    write_transaction_text(text, *transaction);
    text << log_separator << "timeout: " << transaction->watchdog_interval() << log_separator
         << "sent: " << transaction->get_last_sent();
    log_debug("Qel::Trellan::Router Transaction", StrAsc(text.str().c_str()));
  }
  if (current_focus_) {
    std::ostringstream text;
    write_transaction_text(text, *current_focus_);
    log_debug("Qel::Trellan::Router current focus", StrAsc(text.str().c_str()));
  }
  for (const auto& waiting : focus_requests_) {
    std::ostringstream text;
    write_transaction_text(text, *waiting);
    log_debug("Qel::Trellan::Router waiting", StrAsc(text.str().c_str()));
  }
  log_debug("Qel::Trellan::Router", "stop debug report");
}

}  // namespace Qel::Trellan
