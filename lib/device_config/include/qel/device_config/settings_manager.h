// The settings of one device and the whole configuration exchange over one
// device session: load, edit, commit, cancel, reload and revert to the
// device's defaults. Progress reaches SettingsManagerClient objects.
#pragma once

#include "qel/core/instance_validator.h"
#include "qel/core/shared_ptr.h"
#include "qel/device_config/library.h"
#include "qel/device_config/message.h"
#include "qel/device_config/session.h"
#include "qel/device_config/setting.h"
#include "qel/device_config/setting_catalog.h"

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <list>
#include <memory>
#include <set>
#include <string>

namespace Qel::Devorra {

class SettingsManager;
class ValidateFactory;

class SettingsManagerClient : public Qel::InstanceValidator {
public:
  ~SettingsManagerClient() override = default;
  // Load codes: 0 unrecognised, 1 no description for the device type, 2 no
  // catalogue for the major version, 3 communication failed, 4 security code
  // refused, 5 device locked, 6 description file unreadable.
  virtual void on_start_failure(SettingsManager*, uint32_t /*code*/) {}
  virtual void on_started(SettingsManager*) {}
  virtual void on_defaults_loaded(SettingsManager*) {}
  // Commit codes: 0 unrecognised, 1 security code refused, 2 communication
  // failed, 3 device locked, 7 no memory, 8 internal error of the device.
  virtual void on_commit_failure(SettingsManager*, uint32_t /*code*/) {}
  virtual void on_complete(SettingsManager*, bool /*cancelled*/) {}
};

using SettingHandle = Qel::SharedPtr<Setting>;
using LibraryHandle = Qel::SharedPtr<LibraryManager>;

class SettingsManager : public TransactionClient {
public:
  enum State : uint32_t {
    state_standby = 0,
    state_loading = 1,
    state_committing = 2,
    state_reverting = 3,
    state_cancelling = 4,
    state_ready = 5,
    state_cancel_again = 6,
    state_commit_after_cancel = 7,
  };

  struct SettingEntry {
    SettingDescHandle desc;
    MessageHandle value;
  };

  // Largest piece of a value in one message 16 or 18, and the budget of
  // whole values packed into one message 16.
  static constexpr uint32_t max_piece = 980;
  static constexpr uint32_t max_packed = 988;
  // A value read in fragments larger than this is refused (load failure 3).
  static constexpr uint32_t max_fragmented_value = 1u << 20;

  SettingsManager(const LibraryHandle& library, bool factory_write_allowed);
  ~SettingsManager() override;

  void on_message(MessageHandle& command, MessageHandle& reply) override;
  void on_failure(MessageHandle& command, uint32_t reason) override;

  virtual void start(const SessionHandle& session, uint16_t security_code);
  virtual bool has_changes() const;
  virtual void commit();
  virtual void revert();
  virtual void cancel(bool second_form);
  virtual void refresh();

  void add_client(SettingsManagerClient* client);
  void remove_client(SettingsManagerClient* client);

  SettingHandle get_setting(uint16_t id) const;
  Setting* get_setting_copy(uint16_t id) const;
  Setting* get_setting_copy(const std::string& name) const;
  void copy_setting(const Setting& setting);
  std::deque<SettingHandle>::iterator find_setting(uint16_t id);
  std::deque<SettingHandle>::iterator find_setting_by_name(const std::string& name);
  std::deque<SettingHandle>::iterator find_setting_by_common_name(const std::string& name);
  const std::string& get_comp_description(const std::string& setting_name,
                                          const std::string& component_name) const;
  const std::string& get_model_no(bool present) const;
  bool can_use_device_action() const;
  bool get_supports_defaults() const;
  bool any_setting_has_text() const;
  void mark_changed() { changed = true; }
  bool is_cancelling() const { return state == state_cancelling; }
  bool has_loaded() const { return state > state_loading; }
  uint32_t get_state() const { return state; }
  const LibraryHandle& get_library() const { return library; }
  // Checks every component against its description's rules; fills the list
  // with the messages of the rules that fire. A rule that cannot be checked
  // passes, and is named once in the program's log (std::clog).
  bool validate(std::list<std::string>& list);

  // Read by users directly.
  std::deque<SettingHandle> settings;
  std::list<std::string> messages;
  DeviceDescHandle device_desc;
  SettingCatalogHandle catalog;
  uint16_t device_type = 0;
  uint8_t major_version = 0;
  uint8_t minor_version = 0;
  uint16_t security_code = 0;

private:
  MessageHandle new_command(uint8_t type) const;
  void send(MessageHandle command, uint32_t timeout_ms = 3000);
  void send_control(uint8_t code, uint32_t timeout_ms = 3000);
  void send_next_commit_message();
  void request_fragment();
  void on_get_settings_reply(MessageHandle& reply);
  void on_fragment_reply(MessageHandle& reply);
  void on_set_reply(MessageHandle& reply);
  void on_control_reply(MessageHandle& reply);
  void load_complete(uint32_t from_state);
  void complete(bool cancelled);
  void commit_failure(uint32_t code, bool completed = false, bool cancelled = false);
  void load_failure(uint32_t code);

  uint32_t state = state_standby;
  std::list<SettingsManagerClient*> clients;
  SessionHandle session;
  LibraryHandle library;
  std::deque<SettingEntry> to_send;
  std::deque<SettingEntry> to_fetch;
  bool changed = false;
  bool factory_write_allowed;
  std::set<uint16_t> ids_seen;
  // First identifiers of the continuation pages asked for by this load: a
  // device that answers one of them again makes no progress.
  std::set<uint16_t> pages_asked;
  std::shared_ptr<ValidateFactory> validate_factory;
  // Rules whose evaluation failed and that the log has named already.
  std::set<const void*> unchecked_rules_logged;
};

// Orders settings by their descriptions' sort order.
bool setting_less(const SettingHandle& a, const SettingHandle& b);

// The texts of on_start_failure and on_commit_failure codes.
void format_load_outcome(std::ostream& out, uint32_t code);
void format_session_outcome(std::ostream& out, uint32_t code);

}  // namespace Qel::Devorra
