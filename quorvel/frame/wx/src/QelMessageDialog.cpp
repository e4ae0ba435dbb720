#include "quorvel/frame/QelMessageDialog.h"

#include "quorvel/frame/QelForms.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <array>

namespace quorvel {

namespace {

// Button widths measured once per kind for the life of the process.
std::array<int, kQelMsgDlgBtnCount> g_buttonWidths{};

constexpr int kButtonIdBase = wxID_HIGHEST + 600;

wxArtID iconOf(TQelMsgDlgType t) {
    switch (t) {
    case TQelMsgDlgType::mt_Warning: return wxART_WARNING;
    case TQelMsgDlgType::mt_Error: return wxART_ERROR;
    case TQelMsgDlgType::mt_Information: return wxART_INFORMATION;
    case TQelMsgDlgType::mt_Confirmation: return wxART_QUESTION;
    default: return {};
    }
}

}  // namespace

TQelMessageForm::TQelMessageForm(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX,
               "QelMessageForm") {
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetModifiers() == wxMOD_CONTROL && (e.GetKeyCode() == 'C' || e.GetKeyCode() == 'c')) {
            if (wxTheClipboard->Open()) {
                wxTheClipboard->SetData(new wxTextDataObject(W(ClipboardText())));
                wxTheClipboard->Close();
            }
            return;
        }
        e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(mrCancel); });
}

std::string TQelMessageForm::ClipboardText() const {
    std::vector<std::string> captions;
    for (wxWindow* child : GetChildren())
        if (auto* b = dynamic_cast<wxButton*>(child)) captions.push_back(b->GetLabel().utf8_string());
    return MessageDialogClipboardText(GetTitle().utf8_string(), Text, captions);
}

void TQelMessageForm::SetDefaultButton(TQelMsgDlgBtn button) {
    if (auto* b = dynamic_cast<wxButton*>(FindWindow(kButtonIdBase + static_cast<int>(button)))) {
        b->SetDefault();
        b->SetFocus();
    }
}

void TQelMessageForm::Finish(int result) {
    FModalResult = result;
    if (IsModal())
        EndModal(result);
    else {
        SetReturnCode(result);
        Hide();
    }
}

TQelMessageForm* CreateQelMessageDialog(const std::string& text, TQelMsgDlgType type, TQelMsgDlgButtons buttons,
                                        wxWindow* owner, bool directEvents, TNotifyEvent buttonClick) {
    std::array<std::string, kQelMsgDlgBtnCount> captions;
    for (int i = 0; i < kQelMsgDlgBtnCount; ++i) captions[i] = MsgDlgButtonCaption(static_cast<TQelMsgDlgBtn>(i));

    auto* form = new TQelMessageForm(owner);
    if (!directEvents) form->OnButtonClick = buttonClick;
    form->SetLayoutDirection(wxTheApp ? wxTheApp->GetLayoutDirection() : wxLayout_Default);

    const wxSize letters = form->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int charW = letters.x / 52, charH = letters.y;
    for (auto b : buttons.List()) {
        const int i = static_cast<int>(b);
        if (g_buttonWidths[i] == 0) g_buttonWidths[i] = form->GetTextExtent(W(captions[i])).x + 8;
    }
    // The text's own lines, each wrapped only when wider than half the
    // screen; tabs expanded.
    form->Text = text;
    form->Message =
        new wxStaticText(form, wxID_ANY, W(MessageDialogLines(text)), wxDefaultPosition, wxDefaultSize, 0, "Message");
    form->Message->Wrap(wxDisplay(0u).GetGeometry().width / 2);
    const wxSize textSize = form->Message->GetBestSize();

    const TMsgDlgLayout l = LayoutMessageDialog(charW, charH, textSize.x, textSize.y, type, buttons, g_buttonWidths,
                                                form->GetLayoutDirection() == wxLayout_RightToLeft);
    form->SetClientSize(l.ClientWidth, l.ClientHeight);
    form->SetTitle(type == TQelMsgDlgType::mt_Custom ? (wxTheApp ? wxTheApp->GetAppDisplayName() : wxString())
                                                     : W(MsgDlgTypeCaption(type)));
    if (MsgDlgTypeHasIcon(type)) {
        auto* icon = new wxStaticBitmap(form, wxID_ANY, wxArtProvider::GetBitmap(iconOf(type), wxART_MESSAGE_BOX, {32, 32}),
                                        {l.Icon.Left, l.Icon.Top}, {32, 32}, 0, "Image");
        (void)icon;
    }
    form->Message->SetPosition({l.Message.Left, l.Message.Top});

    const TQelMsgDlgBtn def = DefaultButton(buttons);
    const auto cancel = CancelButton(buttons);
    form->SetEscapeId(wxID_NONE);
    for (const auto& [b, r] : l.Buttons) {
        const int i = static_cast<int>(b);
        const int result = MsgDlgButtonInfo(b).ModalResult;
        auto* btn = new wxButton(form, kButtonIdBase + i, W(captions[i]), {r.Left, r.Top}, {r.Width, r.Height});
        if (b == def) btn->SetDefault();
        if (cancel && b == *cancel) form->SetEscapeId(kButtonIdBase + i);
        btn->Bind(wxEVT_BUTTON, [form, b, result, directEvents, buttonClick](wxCommandEvent&) {
            if (b == TQelMsgDlgBtn::mb_Help) {
                HelpShowContext(GetHelpContext(form));
                return;
            }
            form->SetModalResult(result);
            if (directEvents) {
                if (buttonClick) buttonClick(form);
                if (form->IsModal()) form->EndModal(result);
                return;
            }
            if (form->OnButtonClick) form->OnButtonClick(form);
            form->Finish(result);
        });
    }
    form->CentreOnScreen();
    return form;
}

int QelMessageDlg(const std::string& text, TQelMsgDlgType type, TQelMsgDlgButtons buttons, wxWindow* owner) {
    TQelMessageForm* dlg = CreateQelMessageDialog(text, type, buttons, owner, false, nullptr);
    const int r = dlg->ShowModal();
    dlg->Destroy();
    return r;
}

namespace {

class TimedMessageView final : public iTimedMessageView {
public:
    explicit TimedMessageView(TQelMessageForm* form) : FForm(form) {}
    ~TimedMessageView() override {
        // Destroyed later by wx, like the deferred free of old.
        FForm->Hide();
        FForm->Destroy();
    }
    void SetText(const std::string& text) override {
        FForm->Text = text;
        for (wxWindow* child : FForm->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child)) label->SetLabel(W(MessageDialogLines(text)));
    }
    bool IsShown() const override { return FForm->IsShown(); }

private:
    TQelMessageForm* FForm;
};

}  // namespace

void AttachTimedMessage(TTimedMessage& message, wxWindow* callingForm) {
    message.EnableCallingForm = [callingForm](bool enabled) { callingForm->Enable(enabled); };
    message.BringCallingFormToFront = [callingForm] {
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(callingForm))) ForceForegroundWindow(top);
    };
    message.CreateView = [callingForm](TTimedMessage& self,
                                       const std::string& text) -> std::unique_ptr<iTimedMessageView> {
        TQelMessageForm* form = CreateQelMessageDialog(
            text, self.DLGType, self.Buttons, nullptr, false,
            [&self](void* sender) { self.MessageFormButtonClick(static_cast<TQelMessageForm*>(sender)->ModalResult()); });
        form->SetWindowStyleFlag(form->GetWindowStyleFlag() | wxSTAY_ON_TOP);
        if (!self.BorderIcons) form->SetWindowStyleFlag(form->GetWindowStyleFlag() & ~(wxSYSTEM_MENU | wxCLOSE_BOX));
        form->Bind(wxEVT_SHOW, [&self](wxShowEvent& e) {
            e.Skip();
            if (e.IsShown())
                self.MessageFormShow();
            else
                self.MessageFormClose();
        });
        // Centred on the calling form's window, kept on its display.
        if (wxWindow* top = wxGetTopLevelParent(callingForm); top && top->IsShown()) {
            const wxRect owner = top->GetScreenRect();
            const wxSize size = form->GetSize();
            wxPoint at(owner.x + (owner.width - size.x) / 2, owner.y + (owner.height - size.y) / 2);
            const int display = wxDisplay::GetFromWindow(top);
            const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
            at.x = std::max(area.x, std::min(at.x, area.GetRight() + 1 - size.x));
            at.y = std::max(area.y, std::min(at.y, area.GetBottom() + 1 - size.y));
            form->Move(at);
        }
        auto view = std::make_unique<TimedMessageView>(form);
        form->Show();
        return view;
    };
}

}  // namespace quorvel
