// Everything that stands between a session dialog and the server, as plain
// C++: the toolbar link (when the tool was started by the main program),
// the station's communication resource, the station's Trellan address,
// router and security code, and the device-configuration session that the
// settings panel then drives. The dialog is its view.
#pragma once

#include "setwright/session.h"

#include "qel/device_config/library.h"
#include "qel/device_config/settings_manager.h"
#include "qel/messaging/clients/device_clients.h"
#include "qel/messaging/clients/device_comm_resource.h"
#include "qel/messaging/toolbar_communicator.h"

#include <string>

// What the link needs of its window.
class SessionLinkView {
public:
  virtual ~SessionLinkView() = default;
  // Shows a text in the panel's message pane.
  virtual void show_message(const std::string& text) = 0;
  // A new settings manager for the device (the panel's kind of manager).
  virtual Qel::SharedPtr<Qel::Devorra::SettingsManager> make_settings_manager(
      const Qel::Devorra::LibraryHandle& library) = 0;
  // Gives the manager to the panel (before it starts).
  virtual void set_settings_manager(const Qel::SharedPtr<Qel::Devorra::SettingsManager>& manager) = 0;
  // Toolbar requests; each answers whether the window's visibility changed
  // (hide, show) or true.
  virtual bool toolbar_hide() = 0;
  virtual bool toolbar_show() = 0;
  virtual void toolbar_restore() = 0;
  virtual void toolbar_close() = 0;
};

class SessionLink : public Mirex::Device::CommResourceManagerClient,
                    public Mirex::Device::SettingsEnumeratorClient,
                    public Qel::ToolbarCommunicatorClient {
public:
  SessionLink(Session& session, Qel::Devorra::LibraryHandle library, SessionLinkView& view);
  ~SessionLink() override;
  SessionLink(const SessionLink&) = delete;
  SessionLink& operator=(const SessionLink&) = delete;

  // With the value of ToolbarPort (null or empty when unset): registers
  // through the toolbar link first; otherwise connects at once.
  void begin(const char* toolbar_port);
  // Ends the server link: the settings subscription, the resource hold and
  // the toolbar link (the session dialog is closing).
  void end();

  // Setting 6's text as the security code: leading decimal digits, low 16 bits.
  static uint16 security_code_from_text(const std::string& text);
  // ToolbarPort's value as a port: leading decimal digits, low 16 bits.
  static uint16 toolbar_port_from_text(const std::string& text);

  const Qel::SharedPtr<Mirex::Device::CommResourceManager>& get_comm_resource() const { return comm_resource; }
  const Qel::SharedPtr<Qel::ToolbarCommunicator>& get_toolbar() const { return toolbar; }
  const std::u16string& get_router_name() const { return router_name; }
  uint16 get_trellan_address() const { return trellan_address; }
  uint16 get_security_code() const { return security_code; }

  // Communication resource.
  void on_started(Mirex::Device::CommResourceManager* manager) override;
  void on_failure(Mirex::Device::CommResourceManager* manager, uint32 failure) override;
  // Station settings.
  void on_started(Mirex::Device::SettingsEnumerator* enumerator) override;
  void on_failure(Mirex::Device::SettingsEnumerator* enumerator, uint32 failure) override;
  void on_setting_changed(Mirex::Device::SettingsEnumerator* enumerator,
                          Qel::SharedPtr<Mirex::Setting>& setting) override;
  // Toolbar link.
  void on_started(Qel::ToolbarCommunicator* link) override;
  bool on_hide(Qel::ToolbarCommunicator* link) override;
  bool on_show(Qel::ToolbarCommunicator* link) override;
  bool on_restore(Qel::ToolbarCommunicator* link) override;
  bool on_close(Qel::ToolbarCommunicator* link) override;

private:
  void start_server_link();
  void show_failure(const std::string& reason);
  void retire_enumerator();

  Session& session;
  Qel::Devorra::LibraryHandle library;
  SessionLinkView& view;
  Qel::SharedPtr<Mirex::Device::CommResourceManager> comm_resource;
  Qel::SharedPtr<Mirex::Device::SettingsEnumerator> settings_enumerator;
  Qel::SharedPtr<Mirex::Device::SettingsEnumerator> retired_enumerator;
  std::u16string router_name;
  uint16 trellan_address = 0;
  uint16 security_code = 0;
  Qel::SharedPtr<Qel::ToolbarCommunicator> toolbar;
  Qel::SharedPtr<Qel::Devorra::SettingsManager> manager;
};
