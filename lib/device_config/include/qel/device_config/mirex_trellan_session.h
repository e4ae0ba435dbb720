// The device session that reaches a Trellan device through the
// communications server. Chosen per device when it first connects:
// pass-through (the device's "TrelCtrlCodes" setting lists 15: every
// command travels as a TrelCtrl message and the device answers) or
// emulation (the session reads the device's Trellan settings once, keeps
// them as settings of the device's description and answers every command
// itself; a commit writes the changed ones back as Trellan settings).
#pragma once

#include "qel/core/events.h"
#include "qel/core/shared_ptr.h"
#include "qel/device_config/library.h"
#include "qel/device_config/session.h"
#include "qel/device_config/setting.h"
#include "qel/messaging/clients/router_comm_resource.h"
#include "qel/messaging/clients/router_settings.h"
#include "qel/messaging/clients/trelctrl_message_sender.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace Qel::Devorra {

namespace MirexTrellanSessionHelpers {

struct Transaction {
  TransactionClient* client = nullptr;
  MessageHandle command;
  uint32_t retry_count = 0;
  uint32_t timeout = 0;
  Qel::SharedPtr<Mirex::TnRouter::TrelctrlMessageSender> sender;
  bool started = false;
};

using TransactionHandle = Qel::SharedPtr<Transaction>;

// Posted to the session itself: run the next step.
class event_next : public Qel::Event {
public:
  static const uint32 event_id;
  explicit event_next(Qel::EventReceiver* session) : Qel::Event(event_id, session) {}
};

// Posted to the session itself: hand a pass-through reply to its sender.
class event_command_complete : public Qel::Event {
public:
  static const uint32 event_id;
  event_command_complete(Qel::EventReceiver* session, const TransactionHandle& tran_, const MessageHandle& reply_)
      : Qel::Event(event_id, session), tran(tran_), reply(reply_) {}
  TransactionHandle tran;
  MessageHandle reply;
};

}  // namespace MirexTrellanSessionHelpers

class MirexTrellanSession : public SessionBase,
                            public Qel::EventReceiver,
                            public Mirex::TnRouter::CommResourceManagerClient,
                            public Mirex::TnRouter::SettingsGetterClient,
                            public Mirex::TnRouter::SettingsSetterClient,
                            public Mirex::TnRouter::TrelctrlMessageSenderClient {
public:
  enum State : uint32_t { state_idle = 0, state_connecting = 1, state_ready = 2 };

  struct CacheEntry {
    bool changed = false;
    Qel::SharedPtr<Setting> setting;
    // False for a setting of the description that the device did not
    // report: the server cannot write it by name, so a commit leaves it out.
    bool reported = true;
  };

  MirexTrellanSession(const LibraryHandle& library, const Qel::SharedPtr<Mirex::ClientBase>& server_client,
                      const std::u16string& router_name, uint16_t node_address);
  ~MirexTrellanSession() override;

  void send(TransactionClient* client, MessageHandle command, uint32_t retry_count, uint32_t timeout_ms,
            bool caller_sets_tran_no) override;
  bool supports_defaults() override;
  virtual void map_model_name(std::string& model);

  void receive(Qel::SharedPtr<Qel::Event>& event) override;

  uint32_t get_state() const { return state; }
  bool is_pass_through() const { return pass_through; }
  const std::list<CacheEntry>& get_cache() const { return cache; }
  const DeviceDescHandle& get_device_desc() const { return device_desc; }
  // Emulation: the description's catalogue of major version 0, with the
  // settings the device reported that its description lacked added to it.
  const SettingCatalogHandle& get_catalog() const { return catalog; }

protected:
  void on_started(Mirex::TnRouter::CommResourceManager* manager) override;
  void on_failure(Mirex::TnRouter::CommResourceManager* manager, uint32 reason) override;
  void on_complete(Mirex::TnRouter::SettingsGetter* getter, uint32 outcome,
                   const Mirex::TnRouter::SettingPairs& settings) override;
  void on_complete(Mirex::TnRouter::SettingsSetter* setter, uint32 outcome, uint32 value) override;
  void on_complete(Mirex::TnRouter::TrelctrlMessageSender* sender, uint32 outcome,
                   Qel::SharedPtr<Qel::Trellan::TrelCtrlMessage>& reply, uint32 value) override;

private:
  using TransactionHandle = MirexTrellanSessionHelpers::TransactionHandle;

  void read_settings(const Mirex::TnRouter::SettingPairs& settings);
  static void skip_security_code(MessageHandle& command);
  void next_step();
  void post_next();
  void answer(TransactionHandle& tran, MessageHandle& reply);
  MessageHandle new_reply(const TransactionHandle& tran) const;
  // Reads the security code that starts the command's body; when the device
  // refuses it, answers outcome 2 and returns true.
  void emulate(TransactionHandle tran);
  void emulate_get(TransactionHandle& tran);
  void emulate_set(TransactionHandle& tran);
  void emulate_control(TransactionHandle& tran);
  void emulate_commit(TransactionHandle& tran);
  // Releases the getter, the setter and the senders of the transactions
  // (deleted on the next event: this may run inside their callbacks).
  void retire_clients(std::list<TransactionHandle>& transactions);
  void reset();
  void fail_all();

  std::list<TransactionHandle> pending;
  Qel::SharedPtr<Mirex::TnRouter::CommResourceManager> resource_manager;
  Qel::SharedPtr<Mirex::TnRouter::SettingsGetter> getter;
  Qel::SharedPtr<Mirex::TnRouter::SettingsSetter> setter;
  bool pass_through = false;
  std::list<CacheEntry> cache;
  LibraryHandle library;
  uint32_t state = state_idle;
  Qel::SharedPtr<Mirex::ClientBase> server_client;
  DeviceDescHandle device_desc;
  SettingCatalogHandle catalog;
  std::u16string router_name;
  // Server clients given up from inside their own callbacks, deleted on
  // the next event.
  std::list<Qel::SharedPtr<Mirex::ClientBase>> retired;
  // Cleared by the destructor: an emulated answer may lead the client to
  // drop the last reference to this session.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace Qel::Devorra
