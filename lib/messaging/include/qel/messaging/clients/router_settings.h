// Reads and writes named settings of one Trellan node through the server's
// Trellan router. Names and values are narrow texts.
#pragma once

#include "qel/core/strings.h"
#include "qel/messaging/clients/router_request_base.h"

#include <list>
#include <utility>

namespace Mirex::TnRouter {

using SettingPair = std::pair<StrAsc, StrAsc>;  // name, value
using SettingPairs = std::list<SettingPair>;

class SettingsGetter;
class SettingsSetter;

class SettingsGetterClient : public Qel::InstanceValidator {
public:
  ~SettingsGetterClient() override = default;
  // Outcomes: 0 unrecognized failure, 1 success, 2 invalid logon, 3 router
  // not found, 4 not enough access, 5 session lost, 6, 7, 8 the server's
  // outcomes 3, 4, 5, 9 unsupported transaction.
  virtual void on_complete(SettingsGetter* getter, uint32 outcome, const SettingPairs& settings) = 0;
};

class SettingsSetterClient : public Qel::InstanceValidator {
public:
  ~SettingsSetterClient() override = default;
  // Outcomes: 0 unrecognized failure, 1 success, 2 invalid logon, 3 router
  // not found, 4 not enough access, 5 session lost, 6 the server's outcome
  // 3, 7 its outcome 2, 8 unsupported transaction, 9 to 13 its outcomes 4
  // to 8; any other server outcome is passed on as it is.
  virtual void on_complete(SettingsSetter* setter, uint32 outcome, uint32 value) = 0;
};

class SettingsGetter : public RouterRequestBase<SettingsGetterClient> {
public:
  enum : uint32 { type_get = 503, type_get_ack = 504 };
  // More pairs than any node holds; a longer list is an unreadable reply.
  static constexpr uint32 max_settings = 65536;

  ~SettingsGetter() override;

  void set_address(uint16 address);
  // An empty list of names asks for every setting.
  void add_name(const StrAsc& name);
  void clear_names();
  uint16 get_address() const { return address_; }
  const std::list<StrAsc>& get_names() const { return names_; }

  void start(SettingsGetterClient* client, Qel::SharedPtr<Qel::Messaging::Router>& router);
  void start(SettingsGetterClient* client, ClientBase* other_client);

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_router_ready() override;
  void on_router_failure(uint32 code) override;

private:
  uint16 address_ = 0;
  std::list<StrAsc> names_;
};

class SettingsSetter : public RouterRequestBase<SettingsSetterClient> {
public:
  enum : uint32 { type_set = 505, type_set_ack = 506 };

  ~SettingsSetter() override;

  void set_address(uint16 address);
  // Keeps a copy; a value ending in a line feed is stored without it.
  void add_setting(const StrAsc& name, const StrAsc& value);
  void clear_settings();
  uint16 get_address() const { return address_; }
  const SettingPairs& get_settings() const { return settings_; }

  virtual void start(SettingsSetterClient* client, ClientBase* other_client);
  virtual void start(SettingsSetterClient* client, Qel::SharedPtr<Qel::Messaging::Router>& router);

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

protected:
  void on_message(Qel::Messaging::Router* router, Qel::Messaging::Message& message) override;
  void on_router_ready() override;
  void on_router_failure(uint32 code) override;

private:
  uint16 address_ = 0;
  SettingPairs settings_;
};

namespace SettingsGetterHelpers {

class event_complete : public Qel::Event {
public:
  static const uint32 event_id;
  event_complete(SettingsGetter* getter, SettingsGetterClient* client, uint32 outcome, SettingPairs settings);
  SettingsGetterClient* const client;
  const uint32 outcome;
  const SettingPairs settings;
};

}  // namespace SettingsGetterHelpers

namespace SettingsSetterHelpers {

class event_complete : public Qel::Event {
public:
  static const uint32 event_id;
  event_complete(SettingsSetter* setter, SettingsSetterClient* client, uint32 outcome, uint32 value);
  SettingsSetterClient* const client;
  const uint32 outcome;
  const uint32 value;
};

}  // namespace SettingsSetterHelpers

}  // namespace Mirex::TnRouter
