#include "quorvel/frame/QelForms.h"

#include "quorvel/client/QelDebug.h"
#include "quorvel/frame/QelMessageDialog.h"
#include "qel/platform/window_manager.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/module.h>

#include <cstdint>
#include <map>
#include <memory>

namespace quorvel {

namespace {

bool g_mainFormCreated = false;
std::string g_helpBook;

struct HelpInfo {
    int context = 0;
    std::string keyword;
};
std::map<wxWindow*, HelpInfo>& helpInfos() {
    static std::map<wxWindow*, HelpInfo> infos;
    return infos;
}

HelpInfo& helpInfoOf(wxWindow* w) {
    auto& infos = helpInfos();
    auto it = infos.find(w);
    if (it == infos.end()) {
        it = infos.emplace(w, HelpInfo{}).first;
        w->Bind(wxEVT_DESTROY, [w](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == w) helpInfos().erase(w);
            e.Skip();
        });
    }
    return it->second;
}

// The help book's window is a frame with a tool bar that the controller
// makes itself: it is shown at once, as every frame of ours is, so that
// under a window manager its tool bar, contents tree and page are not laid
// out at a width of 2 pixels on the way (a GTK critical and two warnings
// at its first show).
class THelpBookController final : public wxHtmlHelpController {
public:
    using wxHtmlHelpController::wxHtmlHelpController;

protected:
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override {
        wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
        if (frame) qel::platform::show_frame_at_once(*frame);
        return frame;
    }
};

// The program's help book, opened on first use and closed with the
// toolkit (before its windows and fonts go).
std::unique_ptr<wxHtmlHelpController>& helpController() {
    static std::unique_ptr<wxHtmlHelpController> controller;
    return controller;
}

class THelpBookModule final : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override { helpController().reset(); }

private:
    wxDECLARE_DYNAMIC_CLASS(THelpBookModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(THelpBookModule, wxModule);

void defaultHelp(int command, int context, const std::string& keyword) {
    auto& controller = helpController();
    if (g_helpBook.empty() || !wxFileName::FileExists(wxString::FromUTF8(g_helpBook))) {
        DebugTrace("Help: no help book at \"" + g_helpBook + "\"");
        return;
    }
    bool first = false;
    if (!controller) {
        controller = std::make_unique<THelpBookController>(wxHF_DEFAULT_STYLE);
        if (!controller->AddBook(wxFileName(wxString::FromUTF8(g_helpBook)))) {
            controller.reset();
            return;
        }
        first = true;
    }
    if (!keyword.empty())
        controller->KeywordSearch(wxString::FromUTF8(keyword));
    else if (command == HH_DISPLAY_INDEX)
        controller->DisplayIndex();
    else if (command != HH_HELP_CONTEXT || context == 0 || !controller->Display(context))
        // The contents, also for a context the book does not name.
        controller->DisplayContents();
    // The help window first opens wide enough for contents and page, in the
    // middle of the screen.
    if (wxFrame* frame = first ? controller->GetFrame() : nullptr) {
        frame->SetSize(frame->FromDIP(wxSize(900, 640)));
        frame->CentreOnScreen();
    }
}

}  // namespace

THelpHandler QelHelpHandler = defaultHelp;

void SetHelpBook(const std::string& hhpFile) { g_helpBook = hhpFile; }

std::string HelpOpenedPage() {
    const auto& controller = helpController();
    wxHtmlHelpWindow* window = controller ? controller->GetHelpWindow() : nullptr;
    if (!window || !window->GetHtmlWindow()) return {};
    return window->GetHtmlWindow()->GetOpenedPage().utf8_string();
}

wxTopLevelWindow* HelpFrame() {
    const auto& controller = helpController();
    return controller ? controller->GetFrame() : nullptr;
}

void SetHelpContext(wxWindow* control, int context) { helpInfoOf(control).context = context; }
void SetHelpKeyword(wxWindow* control, const std::string& keyword) { helpInfoOf(control).keyword = keyword; }
int GetHelpContext(wxWindow* control) {
    const auto it = helpInfos().find(control);
    return it == helpInfos().end() ? 0 : it->second.context;
}

void HelpShowContext(int context) {
    DebugTrace("HelpShowContext: contextID=" + std::to_string(context));
    if (QelHelpHandler) QelHelpHandler(HH_HELP_CONTEXT, context, {});
}
void HelpShowIndex() {
    if (QelHelpHandler) QelHelpHandler(HH_DISPLAY_INDEX, 0, {});
}
void HelpShowTableOfContents() {
    if (QelHelpHandler) QelHelpHandler(HH_DISPLAY_TOC, 0, {});
}

TQelFormBehaviour::TQelFormBehaviour(wxTopLevelWindow* window) : FWindow(window), FState(*this) {
    // Every form shows at once, dialogs too: a dialog whose first show waits
    // for the window manager's frame extents is mapped without the place
    // the program gave it (centred on the screen or over its owner), and
    // the window manager then puts it at the screen's corner.
    qel::platform::show_frame_at_once(*window);
    if (!g_mainFormCreated) {
        g_mainFormCreated = true;
        FIsMainform = true;
    }
    FState.CaptureBounds();
    auto onSize = [this](wxEvent& e) {
        e.Skip();
        const wxSize s = FWindow->GetSize();
        FState.WMSize(currentState(), s.x, s.y);
    };
    FWindow->Bind(wxEVT_SIZE, [onSize](wxSizeEvent& e) { onSize(e); });
    FWindow->Bind(wxEVT_ICONIZE, [onSize](wxIconizeEvent& e) { onSize(e); });
    FWindow->Bind(wxEVT_MAXIMIZE, [onSize](wxMaximizeEvent& e) { onSize(e); });
    FWindow->Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        e.Skip();
        const wxPoint p = FWindow->GetPosition();
        FState.WMMove(p.x, p.y, currentState());
    });
    FWindow->Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        if (e.IsShown()) FState.BecameVisible();
    });
    FWindow->Bind(wxEVT_HELP, [this](wxHelpEvent& e) {
        wxWindow* w = dynamic_cast<wxWindow*>(e.GetEventObject());
        HelpRequested(w ? w : FWindow);
    });
}

TQelFormBehaviour::~TQelFormBehaviour() = default;

void TQelFormBehaviour::HelpRequested(wxWindow* control) {
    DebugTrace("WMHelp");
    DebugTrace("iContextType = HELPINFO_WINDOW, hItemHandle =" +
               std::to_string(reinterpret_cast<std::uintptr_t>(control ? control->GetHandle() : nullptr)));
    int context = 0;
    std::string keyword;
    wxWindow* found = nullptr;
    for (wxWindow* w = control; w; w = w->GetParent()) {
        const auto it = helpInfos().find(w);
        if (it != helpInfos().end() && (it->second.context != 0 || !it->second.keyword.empty())) {
            found = w;
            context = it->second.context;
            keyword = it->second.keyword;
            break;
        }
        if (w == FWindow) break;
    }
    DebugTrace("contextID =" + std::to_string(context));
    DebugTrace("helpKeyword=" + keyword);
    if (!found) {
        DebugTrace("control = nil");
        return;
    }
    if (!keyword.empty()) {
        DebugTrace("HelpKeyword: HelpKeyword=" + keyword);
        if (QelHelpHandler) QelHelpHandler(HH_HELP_CONTEXT, 0, keyword);
        return;
    }
    HelpShowContext(context);
}

TWindowState TQelFormBehaviour::currentState() const {
    if (FWindow->IsIconized()) return TWindowState::wsMinimized;
    if (FWindow->IsMaximized()) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

TQelRect TQelFormBehaviour::GetBounds() const {
    const wxRect r = FWindow->GetRect();
    return TQelRect{r.x, r.y, r.width, r.height};
}

// The bounds are the outer rectangle (GetBounds), decorations included.
void TQelFormBehaviour::SetBounds(const TQelRect& b) {
    qel::platform::set_outer_rect(*FWindow, wxRect(b.Left, b.Top, b.Width, b.Height));
}

TWindowState TQelFormBehaviour::GetWindowState() const { return currentState(); }

void TQelFormBehaviour::SetWindowState(TWindowState s) {
    switch (s) {
    case TWindowState::wsMaximized: FWindow->Maximize(true); break;
    case TWindowState::wsMinimized: FWindow->Iconize(true); break;
    case TWindowState::wsNormal:
        if (FWindow->IsIconized()) FWindow->Iconize(false);
        if (FWindow->IsMaximized()) FWindow->Maximize(false);
        break;
    }
}

bool TQelFormBehaviour::IsSizeable() const { return FWindow->HasFlag(wxRESIZE_BORDER); }

std::vector<TQelRect> TQelFormBehaviour::Monitors() const {
    std::vector<TQelRect> out;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxRect r = wxDisplay(i).GetGeometry();
        out.push_back(TQelRect{r.x, r.y, r.width, r.height});
    }
    return out;
}

void TQelFormBehaviour::CentreOnOwner() {
    if (FWindow->GetParent())
        FWindow->CentreOnParent();
    else
        FWindow->CentreOnScreen();
}

TQelRect TQelFormBehaviour::PrimaryScreen() const {
    const wxRect r = wxDisplay(0u).GetGeometry();
    return TQelRect{r.x, r.y, r.width, r.height};
}

bool ForceForegroundWindow(wxTopLevelWindow* window) {
    if (!window) return false;
    // Restore and raise only: a hidden window stays hidden (showing is the
    // caller's business), and the answer is whether it is now the active one.
    // (Raising presents the window under GTK: a hidden one is left alone.)
    if (window->IsIconized()) window->Iconize(false);
    if (!window->IsShown()) return false;
    window->Raise();
    return window->IsActive();
}

void HideClient() {
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr)) top->Hide();
}

void ShowClient() {
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr)) {
        if (top->IsIconized()) top->Iconize(false);
        top->Show();
    }
}

void RestoreClient(wxTopLevelWindow* form) {
    ShowClient();
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (form && form->IsIconized() && top) top->Iconize(false);
    ForceForegroundWindow(top ? top : form);
}

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    using B = TQelMsgDlgBtn;
    TQelMsgDlgButtons buttons;
    switch (flags & 0x0F) {
    case 1: buttons = {B::mb_OK, B::mb_Cancel}; break;
    case 2: buttons = {B::mb_Abort, B::mb_Retry, B::mb_Ignore}; break;
    case 3: buttons = {B::mb_Yes, B::mb_No, B::mb_Cancel}; break;
    case 4: buttons = {B::mb_Yes, B::mb_No}; break;
    case 5: buttons = {B::mb_Retry, B::mb_Cancel}; break;
    default: buttons = {B::mb_OK}; break;
    }
    TQelMsgDlgType type = TQelMsgDlgType::mt_Custom;
    switch (flags & 0xF0) {
    case 0x10: type = TQelMsgDlgType::mt_Error; break;
    case 0x20: type = TQelMsgDlgType::mt_Confirmation; break;
    case 0x30: type = TQelMsgDlgType::mt_Warning; break;
    case 0x40: type = TQelMsgDlgType::mt_Information; break;
    default: break;
    }
    TQelMessageForm* dlg = CreateQelMessageDialog(text, type, buttons, nullptr, false, nullptr);
    if (!caption.empty()) dlg->SetTitle(wxString::FromUTF8(caption));
    // 0x100 and 0x200: the second or third button is the default one.
    const auto list = buttons.List();
    if (const std::size_t second = (flags >> 8) & 0x03; second > 0 && second < list.size())
        dlg->SetDefaultButton(list[second]);
    const int result = dlg->ShowModal();
    dlg->Destroy();
    return result;
}

}  // namespace quorvel
