// The terminal window: TTerminalForm shows a TTerminalEmulatorMemo in a
// console view with the device list, the baud-rate picker and the pause,
// export, line-feed and font-size controls; TTerminalEmulatorDialog owns
// the window, keeps its settings in an ini file and shows it.
//
// The main window creates one TTerminalEmulatorDialog at start-up, gives it
// the server connection, and for its "&Terminal Emulator..." command sets
// IniFile, SelectedDevice and BaudRate and calls Execute(workDir, ...).
#pragma once

#include "quorvel/monitor/ConsoleView.h"
#include "quorvel/monitor/TerminalControl.h"
#include "quorvel/frame/QelForms.h"
#include "quorvel/frame/QelIniFile.h"
#include "quorvel/frame/QelInputControls.h"

#include "qel/platform/mainloop.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>

class wxEventLoopBase;

namespace quorvel {

class TServerConnection;

class TTerminalForm : public TQelFrameForm {
public:
    static constexpr int kHelpContext = 40;

    explicit TTerminalForm(wxWindow* owner);
    ~TTerminalForm() override;

    TEmulator Emulator;
    TTerminalEmulatorMemo Memo;
    TConsoleView* Console = nullptr;
    wxStaticText* ActiveLabel = nullptr;
    wxChoice* PortComboBox = nullptr;
    TQelBaudRatePicker* BaudRatePicker = nullptr;
    wxCheckBox* AllCapsCheck = nullptr;
    wxButton* StartButton = nullptr;
    wxButton* ClearButton = nullptr;
    wxButton* HelpButton = nullptr;
    wxCheckBox* PauseCheck = nullptr;
    wxButton* ExportButton = nullptr;
    wxTextCtrl* BytesEdit = nullptr;
    wxCheckBox* AppendLineFeedCheck = nullptr;
    wxChoice* FontSizeList = nullptr;

    bool EmulatorActive = false;
    bool ExportActive = false;

    // Replaceable for tests: the message box and the export file chooser
    // (false when the user cancels).
    std::function<int(const std::string& text, const std::string& caption, unsigned flags)> MessageBox;
    std::function<bool(std::string& path)> ChooseExportFile;

    void ApplyFontSize();
    void CopyText();
    void PasteText();
    // The window shows / hides (Show and Hide also run them).
    bool Show(bool show = true) override;
    // Shows the window and returns when it hides, the other windows
    // disabled meanwhile; wxID_CANCEL.
    int ShowModal();
    bool IsModal() const { return FModalLoop != nullptr; }

private:
    void BuildControls();
    void SyncControls();
    void StartClick();
    void CloseTerminal();
    void Started();
    void Stopped();
    void Failed(std::uint32_t code);
    void PauseClick();
    void ExportClick();
    void SetActiveLabel(bool open);
    void RestartLater();

    bool FSyncing = false;
    qel::platform::TimerId FRestartTimer = 0;
    wxEventLoopBase* FModalLoop = nullptr;  // while ShowModal runs
};

class TTerminalEmulatorDialog {
public:
    explicit TTerminalEmulatorDialog(wxWindow* owner = nullptr);
    ~TTerminalEmulatorDialog();

    void SetServerConnection(TServerConnection* connection);
    // The settings file (not owned); Execute opens its own when none is set.
    TMemIniFile* IniFile = nullptr;
    std::string SelectedDevice() const;
    void SetSelectedDevice(const std::string& name);
    std::uint32_t BaudRate() const;
    void SetBaudRate(std::uint32_t rate);
    bool Showing() const;
    TTerminalForm* Form() const { return FForm; }

    // Loads the settings, clears the console and shows the window: modally
    // (true when it closed with OK) or not (true when it shows).
    bool Execute(const std::string& majorAppWorkDir, bool Modal);
    // Writes the settings (run when the window closes or hides).
    void SaveSettings();

private:
    void LoadSettings();

    TTerminalForm* FForm = nullptr;
    std::unique_ptr<TMemIniFile> FOwnIni;
};

}  // namespace quorvel
