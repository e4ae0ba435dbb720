// TTerminalEmulatorMemo: the terminal control without widgets. A console
// bound to a TEmulator, a device list and a baud-rate picker (as plain
// values the window mirrors): typed keys go to the logger, received text
// is shown, kept while paused, and recorded to an export file.
#pragma once

#include "quorvel/monitor/ConsoleModel.h"
#include "quorvel/monitor/TerminalSession.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

using TBytesExportedEvent = std::function<void(void* Sender, std::uint32_t bytes)>;

// Texts of the terminal window (group "TerminalEmulatorDialog").
std::string TerminalText(const char* id, const char* english);

class TTerminalEmulatorMemo : public TConsole {
public:
    static constexpr std::size_t kKeepChunks = 1000;
    static constexpr std::size_t kResumeChunks = 950;

    TTerminalEmulatorMemo();
    ~TTerminalEmulatorMemo() override;

    // Binds every event of the emulator to this control.
    void SetEmulator(TEmulator* emulator);
    TEmulator* Emulator() const { return FEmulator; }

    // The device list and the picker as the window shows them.
    std::vector<std::string> DeviceItems;
    int DeviceIndex = -1;
    bool HasPicker = true;
    std::uint32_t PickerRate = 0;  // 0: nothing selected
    // The list or the picker changed here; the window shows them again.
    std::function<void()> OnControlsChanged;
    std::string DeviceText() const;

    bool UpperCase = false;
    bool ReadOnly() const { return FReadOnly; }
    // true: paused (chunks kept, keys not sent); the caret hides.
    void SetReadOnly(bool on);
    bool ExportToFile = false;
    std::string ExportPath;
    const std::string& SelectedDevice() const { return FSelectedDevice; }
    void SetSelectedDevice(const std::string& name);
    std::uint32_t BaudRate() const { return FBaudRate; }
    void SetBaudRate(std::uint32_t rate);
    std::vector<std::string> LoggedData;  // chunks kept while paused, code-page bytes
    std::uint32_t BytesExported() const { return FBytesExported; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on);

    TEmulatorNotifyEvent OnEmulationStarted;
    TEmulatorNotifyEvent OnEmulationStopped;
    TEmulationFailedEvent OnEmulationFailed;
    TErrorEvent OnEmulatorError;
    TMapChangedEvent OnMapChanged;
    TBytesExportedEvent OnBytesExported;
    std::function<void(bool enabled)> OnEnabledChanged;

    bool StartTerminalEmulation();
    void StopTerminalEmulation(bool doDisable);
    void ComboBoxOnChange();
    void SendData(std::u16string_view Data);
    void ResetExport();
    // The last row of the console that is not blank.
    std::u16string GetLastRowOfData() const;
    // A character key as typed.
    void KeyTyped(char16_t key);
    // Pause off: the last 950 kept chunks (of more than 1000) are written.
    void Resume();
    // The text as the emulator passes it on.
    void ServerSend(const std::string& station, const std::string& text, bool more);

private:
    void Export(const std::string& chunk);
    void CloseExport();

    TEmulator* FEmulator = nullptr;
    bool FReadOnly = false;
    bool FEnabled = true;
    std::string FSelectedDevice;
    std::uint32_t FBaudRate = 0;
    std::FILE* FExportFile = nullptr;
    std::uint32_t FBytesExported = 0;
    bool FLoggedTrimmed = false;
};

}  // namespace quorvel
