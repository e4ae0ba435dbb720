// The base of every Quorvel window with a form of its own: translated
// texts, the main-window rule, the window-state model with its events,
// size and position in the three stores, help by context, and the
// services derived forms call (bring to front, open with the desktop,
// start a program, message box).
#pragma once

#include "quorvel/frame/TranslatedForms.h"
#include "quorvel/frame/QelFormState.h"
#include "quorvel/frame/QelIniFile.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/toplevel.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace quorvel {

class TXMLInifile;

// Help commands: 15 context, 2 index, 1 table of contents.
enum : int { HH_DISPLAY_TOC = 1, HH_DISPLAY_INDEX = 2, HH_HELP_CONTEXT = 15 };
// Where help requests go: the program's HTML help book by default; tests
// put their own here. keyword empty: by context.
using THelpHandler = std::function<void(int command, int context, const std::string& keyword)>;
extern THelpHandler QelHelpHandler;
// The help book (a .hhp file) the default handler opens.
void SetHelpBook(const std::string& hhpFile);
// The page the help window shows (empty before the first help request) and
// its frame.
std::string HelpOpenedPage();
wxTopLevelWindow* HelpFrame();

// A control's help context and keyword; the help key on a control opens the
// nearest context found from it up through its parents.
void SetHelpContext(wxWindow* control, int context);
void SetHelpKeyword(wxWindow* control, const std::string& keyword);
int GetHelpContext(wxWindow* control);

// The behaviour shared by TQelForm and TQelFrameForm.
class TQelFormBehaviour : private iQelFormWindow {
public:
    explicit TQelFormBehaviour(wxTopLevelWindow* window);
    ~TQelFormBehaviour() override;

    TQelFormState& State() { return FState; }
    bool isMainform() const { return FIsMainform; }

    void SaveSizeInfo(TMemIniFile* ini, const std::string& section) const { FState.SaveSizeInfo(ini, section); }
    void SaveSizeInfo(const TRegistryKey& key) const { FState.SaveSizeInfo(key); }
    void SaveSizeInfo(TXMLInifile* xml, const std::string& node) const { FState.SaveSizeInfo(xml, node); }
    void LoadSizeInfo(TMemIniFile* ini, const std::string& section) { FState.LoadSizeInfo(ini, section); }
    void loadSizeInfo(const TRegistryKey& key) { FState.loadSizeInfo(key); }
    void loadSizeInfo(TXMLInifile* xml, const std::string& node) { FState.loadSizeInfo(xml, node); }
    void forceWindowOnMonitor() { FState.forceWindowOnMonitor(); }

    void HelpRequested(wxWindow* control);

private:
    TQelRect GetBounds() const override;
    void SetBounds(const TQelRect& bounds) override;
    TWindowState GetWindowState() const override;
    void SetWindowState(TWindowState state) override;
    bool IsSizeable() const override;
    std::vector<TQelRect> Monitors() const override;
    TQelRect PrimaryScreen() const override;
    void CentreOnOwner() override;
    TWindowState currentState() const;

    wxTopLevelWindow* FWindow;
    TQelFormState FState;
    bool FIsMainform = false;
};


// Raises a window over the others, restoring it first when minimized.
bool ForceForegroundWindow(wxTopLevelWindow* window);
inline void BringToFront(wxTopLevelWindow* window) { ForceForegroundWindow(window); }
void HelpShowContext(int context);
void HelpShowIndex();
void HelpShowTableOfContents();
// The local IPC service's requests on the application's main window.
void HideClient();
void ShowClient();
void RestoreClient(wxTopLevelWindow* form);
// The program's message box with Windows message-box flags (MB_OK 0,
// MB_OKCANCEL 1, MB_ABORTRETRYIGNORE 2, MB_YESNOCANCEL 3, MB_YESNO 4,
// MB_RETRYCANCEL 5; icons 0x10 stop, 0x20 question, 0x30 exclamation,
// 0x40 information); returns the button's result (IDOK 1 ... IDNO 7).
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);

template <class Base>
class TQelFormOf : public Base {
public:
    TQelFormOf(wxWindow* owner, const wxString& name, const wxString& caption, const wxSize& clientSize = wxDefaultSize,
               long style = std::is_same_v<Base, wxFrame> ? wxDEFAULT_FRAME_STYLE : wxDEFAULT_DIALOG_STYLE)
        : Base(owner, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, style, name), FBehaviour(this) {
        if (clientSize != wxDefaultSize) this->SetClientSize(clientSize);
        FBehaviour.State().Sender = this;
    }

    // Events of the window state and the first show.
    TNotifyEvent& OnAfterFormShow() { return FBehaviour.State().OnAfterFormShow; }
    TNotifyEvent& OnRestore() { return FBehaviour.State().OnRestore; }
    TNotifyEvent& OnMaximize() { return FBehaviour.State().OnMaximize; }
    TNotifyEvent& OnMinimize() { return FBehaviour.State().OnMinimize; }
    TNotifyEvent& OnNormalize() { return FBehaviour.State().OnNormalize; }

    // The form's own ini file (not owned; may be empty).
    TMemIniFile* inifile = nullptr;
    void SaveSizeInfo(const std::string& section) const { FBehaviour.SaveSizeInfo(inifile, section); }
    void SaveSizeInfo(TMemIniFile* ini, const std::string& section) const { FBehaviour.SaveSizeInfo(ini, section); }
    void SaveSizeInfo(const TRegistryKey& key) const { FBehaviour.SaveSizeInfo(key); }
    void SaveSizeInfo(TXMLInifile* xml, const std::string& node) const { FBehaviour.SaveSizeInfo(xml, node); }
    void LoadSizeInfo(const std::string& section) { FBehaviour.LoadSizeInfo(inifile, section); }
    void LoadSizeInfo(TMemIniFile* ini, const std::string& section) { FBehaviour.LoadSizeInfo(ini, section); }
    void loadSizeInfo(const TRegistryKey& key) { FBehaviour.loadSizeInfo(key); }
    void loadSizeInfo(TXMLInifile* xml, const std::string& node) { FBehaviour.loadSizeInfo(xml, node); }
    void forceWindowOnMonitor() { FBehaviour.forceWindowOnMonitor(); }

    TQelFormState& FormState() { return FBehaviour.State(); }
    bool isMainform() const { return FBehaviour.isMainform(); }

    // The services derived forms call.
    void BringToFront() { ForceForegroundWindow(this); }
    void RestoreClient() { quorvel::RestoreClient(this); }
    static void HideClient() { quorvel::HideClient(); }
    static void ShowClient() { quorvel::ShowClient(); }
    static void HelpShowContext(int context) { quorvel::HelpShowContext(context); }
    static void HelpShowIndex() { quorvel::HelpShowIndex(); }
    static void HelpShowTableOfContents() { quorvel::HelpShowTableOfContents(); }
    static int OpenWithShell(const std::string& file, const std::vector<std::string>& parameters,
                             const std::string& folder) {
        return quorvel::OpenWithShell(file, parameters, folder);
    }
    static int RunProgram(const std::string& program, const std::vector<std::string>& parameters,
                          const std::string& folder) {
        return quorvel::RunProgram(program, parameters, folder);
    }
    static int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
        return quorvel::ShowMessageBox(text, caption, flags);
    }

protected:
    // Fills the texts from the string loader under the form's name; derived
    // forms call it once their controls exist.
    void TranslateTexts() { TranslateForm(this); }

private:
    TQelFormBehaviour FBehaviour;
};

using TQelForm = TQelFormOf<wxDialog>;
using TQelFrameForm = TQelFormOf<wxFrame>;

}  // namespace quorvel
