// Passes the communications server's network-map notifications on to its
// client record by record, keeping no model of its own: one on_notify per
// notification, then one on_device per device. Every call reaches the
// client later, through an event, and only while it is still alive.
#pragma once

#include "qel/core/strings.h"
#include "qel/messaging/clients/client_base.h"
#include "qel/messaging/clients/request_client.h"

namespace Mirex::Orvane {

class NetworkMapper;

class NetworkMapperClient : public Qel::InstanceValidator {
public:
  ~NetworkMapperClient() override = default;
  virtual void on_failure(NetworkMapper* mapper, uint32 code) = 0;
  virtual void on_notify(NetworkMapper* mapper, uint32 network_map_version, uint32 agent_transaction,
                         bool first_notification, uint32 device_count) {}
  virtual void on_device(NetworkMapper* mapper, uint32 device_type, uint32 object_id, const StrUni& name,
                         uint32 level, bool last_device) {}
};

namespace NetworkMapperHelpers {

class event_base : public Qel::Event {
public:
  event_base(uint32 type, NetworkMapper* mapper, NetworkMapperClient* client);
  virtual void deliver() = 0;
  NetworkMapper* const mapper;
  NetworkMapperClient* const client;
};

class event_notify : public event_base {
public:
  static const uint32 event_id;
  event_notify(NetworkMapper* mapper, NetworkMapperClient* client, uint32 version, uint32 agent_transaction,
               bool first, uint32 device_count);
  void deliver() override;
  const uint32 version;
  const uint32 agent_transaction;
  const bool first;
  const uint32 device_count;
};

class event_device : public event_base {
public:
  static const uint32 event_id;
  event_device(NetworkMapper* mapper, NetworkMapperClient* client, uint32 device_type, uint32 object_id,
               const StrUni& name, uint32 level, bool last);
  void deliver() override;
  const uint32 device_type;
  const uint32 object_id;
  const StrUni name;
  const uint32 level;
  const bool last;
};

class event_failure : public event_base {
public:
  static const uint32 event_id;
  event_failure(NetworkMapper* mapper, NetworkMapperClient* client, uint32 code);
  void deliver() override;
  const uint32 code;
};

}  // namespace NetworkMapperHelpers

class NetworkMapper : public RequestClient<ClientBase, NetworkMapperClient> {
public:
  enum mapper_state : uint32 { state_mapper_standby = 0, state_starting = 1, state_waiting = 2, state_receiving = 3 };
  enum : uint32 { type_enumerate_network_map = 104, type_network_map_notification = 105 };
  static constexpr uint32 max_device_records = 65536;

  NetworkMapper() = default;
  ~NetworkMapper() override;

  uint32 get_mapper_state() const { return job_state_; }
  NetworkMapperClient* get_client() const { return client_; }

  static void format_failure(std::ostream& out, uint32 code) { ClientBase::format_failure(out, code); }

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_ready() override;
  void on_failure(uint32 code) override;
  void on_session_failure() override;
};

}  // namespace Mirex::Orvane
