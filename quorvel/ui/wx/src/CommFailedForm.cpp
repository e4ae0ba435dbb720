#include "quorvel/ui/CommFailedForm.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtextprint.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/filename.h>

namespace quorvel {

namespace {

enum { ID_COPY = wxID_HIGHEST + 1, ID_PRINT };

}  // namespace

TFormCommFailed::TFormCommFailed(wxWindow* owner, const std::string& ipcGlobal, const std::string& ipcLocal)
    : TQelForm(owner, "FormCommFailed", "Communication Failure", wxSize(541, 300)),
      FModel(ipcGlobal.empty() ? std::make_unique<TCommFailedModel>()
                               : std::make_unique<TCommFailedModel>(ipcGlobal, ipcLocal)) {
    FModel->ProgramFolder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath().utf8_string();

    auto* top = new wxBoxSizer(wxVERTICAL);
    stErrMsg = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(FModel->ErrMsg()), wxDefaultPosition,
                                wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "stErrMsg");
    wxFont f = stErrMsg->GetFont();
    f.SetPointSize(16);
    f.SetWeight(wxFONTWEIGHT_BOLD);
    stErrMsg->SetFont(f);
    top->Add(stErrMsg, 0, wxEXPAND | wxALL, 8);
    Label2 = new wxStaticText(this, wxID_ANY, "Log Error Messages", wxDefaultPosition, wxDefaultSize, 0, "Label2");
    top->Add(Label2, 0, wxLEFT | wxRIGHT, 8);
    stNoMessages = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "stNoMessages");
    top->Add(stNoMessages, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    reMessages = new wxRichTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxRE_READONLY | wxRE_MULTILINE | wxHSCROLL | wxVSCROLL, wxDefaultValidator,
                                    "reMessages");
    reMessages->DisableFocusFromKeyboard();
    top->Add(reMessages, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    QuindleButton = NamedButton(this, "QuindleButton", "Quindle...", wxID_ANY);
    OKButton = NamedButton(this, "OKButton", "OK", wxID_OK);
    buttons->Add(QuindleButton, 0, wxRIGHT, 8);
    buttons->Add(OKButton, 0);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(top);
    QuindleButton->Hide();
    // Enter and Escape both close the window through OK.
    OKButton->SetDefault();
    stNoMessages->Hide();
    stErrMsg->Wrap(GetClientSize().x - 16);

    PopupMenu = std::make_unique<wxMenu>();
    PopupMenu->Append(ID_COPY, "Copy");
    PopupMenu->Append(ID_PRINT, "Print...");
    reMessages->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { reMessages->PopupMenu(PopupMenu.get()); });
    reMessages->Bind(wxEVT_MENU, [this](wxCommandEvent&) { miCopyClick(); }, ID_COPY);
    reMessages->Bind(wxEVT_MENU, [this](wxCommandEvent&) { miPrintClick(); }, ID_PRINT);
    reMessages->Bind(wxEVT_KEY_DOWN, &TFormCommFailed::reMessagesKeyDown, this);
    QuindleButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { QuindleButtonClick(); });
    OKButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OKButtonClick(); });

    FModel->OnErrMsgChanged = [this] {
        stErrMsg->SetLabel(wxString::FromUTF8(FModel->ErrMsg()));
        stErrMsg->Wrap(GetClientSize().x - 16);
        Layout();
    };
    FModel->OnShowQuindleChanged = [this] {
        QuindleButton->Show(FModel->ShowQuindle());
        Layout();
    };
    FModel->OnClearMessages = [this] {
        reMessages->Clear();
        ShowNoMessages(true);
    };
    FModel->OnAddLine = [this](const std::string& text, TCommFailedLine kind) { AddLine(text, kind); };
    FModel->OnClose = [this] { OKButtonClick(); };
    TranslateTexts();
    Centre(wxBOTH);
}

TFormCommFailed::~TFormCommFailed() {
    FModel->OnErrMsgChanged = nullptr;
    FModel->OnShowQuindleChanged = nullptr;
    FModel->OnClearMessages = nullptr;
    FModel->OnAddLine = nullptr;
    FModel->OnClose = nullptr;
}

void TFormCommFailed::ShowAndCollect() {
    Show();
    Raise();
    OKButton->SetFocus();
    FModel->FormShow();
}

// A refused security code, as the link states and the setup wizard word it.
bool TFormCommFailed::SecurityFailure() const {
    const std::string& text = FModel->ErrMsg();
    for (const std::string& refused :
         {GetTranslatedString("STR_InvalidSecurity", "Main", "The datalogger security code is not valid."),
          GetTranslatedString("STR_InvalidSecurity", "KiroWizardForm", "Invalid security code.")})
        if (!refused.empty() && text.find(refused) != std::string::npos) return true;
    return false;
}

void TFormCommFailed::ShowNoMessages(bool show) {
    if (show) {
        // The line worked when the logger refused the code: the code is what to check.
        std::string text =
            SecurityFailure()
                ? GetTranslatedString("STR_NoLogMessagesSecurity", "FormCommFailed",
                                      "%s answered but did not accept the security code. Enter the datalogger's "
                                      "security code with Edit Datalogger Setup, then connect again.")
                : GetTranslatedString("STR_NoLogMessages", "FormCommFailed",
                                      "The server has recorded no warnings or faults on the way to %s. Check that "
                                      "the datalogger has power and that its cable, modem or radio is connected, "
                                      "check its connection settings with Edit Datalogger Setup, then connect again.");
        if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, FModel->CurrStation());
        stNoMessages->SetLabel(wxString::FromUTF8(text));
        stNoMessages->Wrap(GetClientSize().x - 16);
    }
    if (stNoMessages->IsShown() != show) {
        stNoMessages->Show(show);
        Layout();
    }
}

void TFormCommFailed::AddLine(const std::string& text, TCommFailedLine kind) {
    ShowNoMessages(false);
    reMessages->MoveEnd();
    const wxColour colour = kind == TCommFailedLine::Warning   ? *wxBLUE
                            : kind == TCommFailedLine::Failure ? *wxRED
                                                               : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    reMessages->BeginTextColour(colour);
    reMessages->WriteText(wxString::FromUTF8(text));
    reMessages->EndTextColour();
    reMessages->Newline();
}

void TFormCommFailed::reMessagesKeyDown(wxKeyEvent& event) {
    if (event.ControlDown() && event.GetKeyCode() == 'C') {
        miCopyClick();
    } else if (event.ControlDown() && event.GetKeyCode() == 'A') {
        reMessages->SelectAll();
    } else {
        event.Skip();
    }
}

void TFormCommFailed::miCopyClick() {
    if (reMessages->CanCopy()) reMessages->Copy();
}

void TFormCommFailed::miPrintClick() {
    wxRichTextPrinting printing(wxString::FromUTF8(FModel->PrintTitle()), this);
    printing.PrintBuffer(reMessages->GetBuffer(), true);
}

void TFormCommFailed::QuindleButtonClick() { FModel->QuindleButtonClick(); }

void TFormCommFailed::OKButtonClick() { Hide(); }

// ---- TCommFailedDialog --------------------------------------------------------------

TCommFailedDialog::~TCommFailedDialog() {
    // At once, not deferred: the server connection may go right after.
    delete FForm;
}

void TCommFailedDialog::Execute(const std::string& errMsg, const std::string& station, bool showQuindle) {
    if (!FForm) {
        FForm = new TFormCommFailed(FParentWindowHandle ? FParentWindowHandle : FOwner, IPCGlobalName, IPCLocalName);
        FForm->SetServerConn(FServerConnection);
    }
    FForm->SetErrMsg(errMsg);
    FForm->SetCurrStation(station);
    FForm->SetShowQuindle(showQuindle);
    FForm->ShowAndCollect();
}

void TCommFailedDialog::Show() {
    if (FForm) FForm->Show();
}

void TCommFailedDialog::Hide() {
    if (FForm) FForm->Hide();
}

void TCommFailedDialog::Close() {
    if (FForm) FForm->Close();
}

void TCommFailedDialog::SetParentWindowHandle(wxWindow* h) {
    FParentWindowHandle = h;
    if (FForm) FForm->Reparent(h);
}

}  // namespace quorvel
