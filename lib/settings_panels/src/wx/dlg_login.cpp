#include "qel/settings_panels/wx/dlg_login.h"

#include "qel/core/file_utils.h"
#include "qel/core/registry_manager.h"
#include "qel/settings_panels/strings.h"
#include "qel/settings_panels/wx/named_button.h"
#include "qel/settings_panels/wx/status_bar.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <wx/accel.h>
#include <wx/html/helpctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

using Qel::Panels::common_strings;
using Qel::Panels::login_strings;
using Qel::Panels::LoginController;
using Qel::Panels::to_u16;
using Qel::Panels::to_utf8;
using Qel::Panels::to_wx;

namespace {
wxString text(uint32 id) { return to_wx(login_strings()[id].c_str()); }
}  // namespace

DlgLogin::DlgLogin(MyStatusBar* status_bar, Qel::SharedPtr<Qel::LoginManager> store,
                   const wxString& application_name, bool note_layout)
    : wxDialog(nullptr, wxID_ANY, application_name + " - " + text(13), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog") {
  controller = std::make_unique<LoginController>(store, status_bar, to_u16(application_name), note_layout);
  const Qel::LocalStringLoader& common = common_strings();
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this);
  wxWindow* area = box->GetStaticBox();
  auto* grid = new wxFlexGridSizer(2, 10, 5);
  grid->AddGrowableCol(1);
  auto label = [&](uint32 id) {
    grid->Add(new wxStaticText(area, wxID_ANY, text(id), wxDefaultPosition, wxDefaultSize, 0, "staticText"), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
  };
  label(1);
  server = new MyComboBox(area, id_server);
  grid->Add(server, 0, wxEXPAND);
  label(2);
  user = new wxTextCtrl(area, id_user, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text");
  grid->Add(user, 0, wxEXPAND);
  label(3);
  password = new wxTextCtrl(area, id_password, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD,
                            wxDefaultValidator, "text");
  grid->Add(password, 0, wxEXPAND);
  grid->Add(10, 10);
  remember = new MyCheckBox(area, id_remember, text(4));
  grid->Add(remember, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(10, 10);
  automatic = new MyCheckBox(area, id_automatic, text(5));
  grid->Add(automatic, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(10, 10);
  if (note_layout) {
    grid->Add(new wxStaticText(area, wxID_ANY, text(15), wxDefaultPosition, wxDefaultSize, 0, "staticText"));
  } else {
    messages = new wxTextCtrl(area, id_messages, wxString(), wxDefaultPosition, wxSize(-1, 80),
                              wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
    grid->Add(messages, 1, wxEXPAND);
    grid->AddGrowableRow(grid->GetRows() > 0 ? grid->GetRows() - 1 : 5);
  }
  grid->SetMinSize(350, -1);
  box->Add(grid, 1, wxEXPAND | wxALL, 10);

  ok = Qel::Panels::NamedButton(this, "button", to_wx(common[1].c_str()), 5100);
  auto* cancel = Qel::Panels::NamedButton(this, "button", to_wx(common[2].c_str()), 5101);
  auto* help = Qel::Panels::NamedButton(this, "button", text(16), id_help);
  ok->SetDefault();
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  for (wxButton* b : {ok, cancel, help}) {
    buttons->Add(10, 10);
    buttons->Add(b);
  }
  buttons->Add(10, 10);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(box, 1, wxEXPAND | wxALL, 10);
  outer->Add(10, 10);
  outer->Add(buttons, 0, wxALIGN_RIGHT);
  outer->Add(10, 10);

  for (const LoginController::Remembered& login : controller->remembered) server->Append(to_wx(login.server));
  refresh();
  updating = false;
  SetSizerAndFit(outer);
  SetMinSize(GetSize());

  wxAcceleratorEntry keys[] = {wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F1, id_help)};
  SetAcceleratorTable(wxAcceleratorTable(1, keys));

  controller->OnChanged = [this] { refresh(); };
  controller->OnEnd = [this](int result) {
    SetCursor(wxNullCursor);
    if (IsModal()) EndModal(result);
    else SetReturnCode(result);
  };
  controller->OnErrorBox = [this](const std::string& message) {
    wxMessageBox(to_wx(message), wxString(), wxOK | wxICON_ERROR, this);
  };

  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { controller->ok(); });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { controller->cancel(); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { controller->cancel(); });
  SetEscapeId(5101);
  help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_help(); });
  // The accelerator arrives as a menu event.
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { on_help(); }, id_help);
  server->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) {
    if (!updating) controller->server_selected(e.GetSelection());
  });
  auto on_text = [this](LoginController::Field field, wxTextCtrl* source) {
    return [this, field, source](wxCommandEvent& e) {
      if (!updating) controller->text_changed(field, to_utf8(source ? source->GetValue() : server->GetValue()));
      e.Skip();
    };
  };
  server->Bind(wxEVT_TEXT, on_text(LoginController::field_server, nullptr));
  user->Bind(wxEVT_TEXT, on_text(LoginController::field_user_name, user));
  password->Bind(wxEVT_TEXT, on_text(LoginController::field_password, password));
  automatic->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    if (!updating) controller->automatic_clicked(automatic->GetValue());
  });
  remember->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    if (!updating) controller->remember_ticked = remember->GetValue();
  });
}

DlgLogin::~DlgLogin() {
  controller->OnChanged = nullptr;
  controller->OnEnd = nullptr;
  controller->OnErrorBox = nullptr;
}

void DlgLogin::refresh() {
  const bool was_updating = updating;
  updating = true;
  const LoginController& c = *controller;
  if (to_utf8(server->GetValue()) != c.server_text) server->ChangeValue(to_wx(c.server_text));
  if (to_u16(user->GetValue()) != c.user_name) user->ChangeValue(to_wx(c.user_name));
  if (to_u16(password->GetValue()) != c.password) password->ChangeValue(to_wx(c.password));
  remember->SetValue(c.remember_ticked);
  automatic->SetValue(c.automatic_ticked);
  server->Enable(c.inputs_enabled);
  user->Enable(c.inputs_enabled);
  password->Enable(c.inputs_enabled);
  automatic->Enable(c.inputs_enabled);
  remember->Enable(c.inputs_enabled && c.remember_enabled);
  ok->Enable(c.ok_enabled);
  if (messages && to_utf8(messages->GetValue()) != c.message_area) messages->ChangeValue(to_wx(c.message_area));
  SetCursor(c.busy ? wxCursor(wxCURSOR_ARROWWAIT) : wxNullCursor);
  updating = was_updating;
}

wxString DlgLogin::help_book_path() {
  StrAsc folder;
  try {
    Qel::Win32::RegistryManager registry("Orvane", "4.0");
    registry.read_string(folder, "AppDir", Qel::Win32::RegistryRoot::local_machine);
  } catch (const std::exception&) {
    folder.clear();
  }
  if (folder.length() == 0) folder = Qel::get_program_dir();
  std::string path = folder.c_str();
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
  return to_wx(path + "help/tools.hhp");
}

void DlgLogin::on_help() {
  if (!help) {
    auto book = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE);
    if (!book->AddBook(wxFileName(help_book_path()))) {
      wxBell();
      return;
    }
    help = std::move(book);
  }
  help->DisplaySection(9000);
}
