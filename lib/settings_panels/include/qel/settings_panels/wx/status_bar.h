// The main window's status bar with its connection box, and the small
// dialog that asks for one whole number.
#pragma once

#include "qel/settings_panels/connection_state.h"
#include "qel/settings_panels/wx/spin.h"

#include <wx/dialog.h>
#include <wx/statusbr.h>

class MyStatusBarClient {
public:
  virtual ~MyStatusBarClient() = default;
  virtual void on_connection_double_clicked() = 0;
};

class MyStatusBarConnection : public wxWindow {
public:
  explicit MyStatusBarConnection(wxWindow* parent);
  // Stores and measures the text; neither moves nor repaints.
  void set_text(const wxString& text, int32_t state);
  const wxString& get_text() const { return text; }
  int32_t get_state() const { return state; }

protected:
  wxSize DoGetBestSize() const override { return wxSize(best_width, best_height); }

private:
  void on_paint(wxPaintEvent& event);
  wxString text;
  int32_t state = 0;
  int32_t best_width = 0;
  int32_t best_height = 0;
};

class MyStatusBar : public wxStatusBar, public Qel::Panels::ConnectionStatusSink {
public:
  MyStatusBar(wxWindow* parent, wxWindowID id, MyStatusBarClient* client);

  void set_connection_state(int32_t state, const std::u16string& detail) override;
  int32_t get_connection_state() const override { return state; }
  const std::u16string& get_text() const { return text; }
  MyStatusBarConnection* get_connection() const { return connection; }
  MyStatusBarClient* get_client() const { return client; }

private:
  void on_size(wxSizeEvent& event);
  MyStatusBarClient* client;
  int32_t state = 0;
  std::u16string text;
  MyStatusBarConnection* connection;
};

class IntEntryDialog : public wxDialog {
public:
  IntEntryDialog(wxWindow* parent, const wxString& title, const wxString& prompt, int32_t value, int32_t minimum,
                 int32_t maximum);
  int32_t get_value() const { return value; }
  MySpinCtrl* get_spin() const { return spin; }
  wxButton* get_ok() const { return ok; }

private:
  int32_t value;
  MySpinCtrl* spin;
  wxButton* ok;
  wxButton* cancel;
};
