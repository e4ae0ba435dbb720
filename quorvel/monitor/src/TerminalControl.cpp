#include "quorvel/monitor/TerminalControl.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/collect/CollectAreaManager.h"

#include "qel/platform/codepage.h"

#include <algorithm>

namespace quorvel {

namespace cpage = qel::platform::codepage;

std::string TerminalText(const char* id, const char* english) {
    return GetTranslatedString(id, "TerminalEmulatorDialog", english);
}

TTerminalEmulatorMemo::TTerminalEmulatorMemo() {
    Options = coAutoTracking | coCheckBreak | coFulltimeCursor;
    SetRows(1000);
    LineBreak = TConsoleLineBreak::CRLF;
}

TTerminalEmulatorMemo::~TTerminalEmulatorMemo() {
    CloseExport();
    if (FEmulator) SetEmulator(nullptr);
}

void TTerminalEmulatorMemo::SetEmulator(TEmulator* emulator) {
    if (FEmulator) {
        FEmulator->OnMapChanged = nullptr;
        FEmulator->OnServerSend = nullptr;
        FEmulator->OnEmulationStarted = nullptr;
        FEmulator->OnEmulationStopped = nullptr;
        FEmulator->OnEmulationFailed = nullptr;
        FEmulator->OnError = nullptr;
    }
    FEmulator = emulator;
    if (!FEmulator) return;
    FEmulator->OnMapChanged = [this](void*, std::uint32_t reason) {
        const std::string devices = FEmulator->Devices();
        DeviceItems.clear();
        for (std::size_t at = 0; at < devices.size();) {
            const std::size_t end = devices.find("\r\n", at);
            DeviceItems.push_back(devices.substr(at, end - at));
            at = end == std::string::npos ? devices.size() : end + 2;
        }
        DeviceIndex = -1;
        for (std::size_t i = 0; i < DeviceItems.size(); ++i)
            if (SameName(DeviceItems[i], FSelectedDevice)) DeviceIndex = int(i);
        if (OnControlsChanged) OnControlsChanged();
        ComboBoxOnChange();
        if (OnMapChanged) OnMapChanged(this, reason);
    };
    FEmulator->OnServerSend = [this](void*, const std::string& station, const std::string& text, bool more) {
        ServerSend(station, text, more);
    };
    FEmulator->OnEmulationStarted = [this](void*) {
        SetEnabled(true);
        if (OnEmulationStarted) OnEmulationStarted(this);
    };
    FEmulator->OnEmulationStopped = [this](void*) {
        SetEnabled(false);
        if (OnEmulationStopped) OnEmulationStopped(this);
    };
    FEmulator->OnEmulationFailed = [this](void*, std::uint32_t code) {
        if (OnEmulationFailed) OnEmulationFailed(this, code);
    };
    FEmulator->OnError = [this](void*, std::int32_t code, const std::string& text) {
        if (OnEmulatorError) OnEmulatorError(FEmulator, code, text);
    };
}

std::string TTerminalEmulatorMemo::DeviceText() const {
    return DeviceIndex >= 0 && std::size_t(DeviceIndex) < DeviceItems.size() ? DeviceItems[std::size_t(DeviceIndex)]
                                                                              : std::string();
}

void TTerminalEmulatorMemo::SetReadOnly(bool on) {
    FReadOnly = on;
    Options = on ? (coAutoTracking | coCheckBreak) : (coAutoTracking | coCheckBreak | coFulltimeCursor);
    if (OnCaret) OnCaret(!on && Focused);
}

void TTerminalEmulatorMemo::SetSelectedDevice(const std::string& name) {
    FSelectedDevice = name;
    for (std::size_t i = 0; i < DeviceItems.size(); ++i)
        if (SameName(DeviceItems[i], name)) {
            DeviceIndex = int(i);
            if (OnControlsChanged) OnControlsChanged();
        }
}

void TTerminalEmulatorMemo::SetBaudRate(std::uint32_t rate) {
    FBaudRate = rate;
    static const std::uint32_t kRates[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    if (HasPicker && std::find(std::begin(kRates), std::end(kRates), rate) != std::end(kRates)) {
        PickerRate = rate;
        if (OnControlsChanged) OnControlsChanged();
    }
}

void TTerminalEmulatorMemo::SetEnabled(bool on) {
    FEnabled = on;
    if (OnEnabledChanged) OnEnabledChanged(on);
}

bool TTerminalEmulatorMemo::StartTerminalEmulation() {
    if (!FEmulator) return false;
    return FEmulator->StartTerminalEmulation(DeviceText(), std::int32_t(HasPicker ? PickerRate : 0));
}

void TTerminalEmulatorMemo::StopTerminalEmulation(bool doDisable) {
    if (FSelectedDevice.empty()) return;
    if (FEmulator) FEmulator->StopTerminalEmulation(FSelectedDevice);
    if (doDisable) SetEnabled(false);
}

void TTerminalEmulatorMemo::ComboBoxOnChange() {
    if (!FSelectedDevice.empty() && FEmulator) FEmulator->StopTerminalEmulation(FSelectedDevice);
    FSelectedDevice = DeviceText();
    if (HasPicker && FEmulator) SetBaudRate(std::uint32_t(std::max(0, FEmulator->GetBaudRate(FSelectedDevice))));
}

void TTerminalEmulatorMemo::SendData(std::u16string_view Data) {
    for (char16_t c : Data) KeyTyped(c);
}

void TTerminalEmulatorMemo::KeyTyped(char16_t key) {
    KeyChar(key);  // the console's type-ahead
    if (UpperCase && key >= u'a' && key <= u'z') key = char16_t(key - u'a' + u'A');
    if (!FReadOnly && FEmulator) FEmulator->SendToLogger(key, FSelectedDevice);
}

void TTerminalEmulatorMemo::ResetExport() {
    ExportPath.clear();
    FBytesExported = 0;
    CloseExport();
}

void TTerminalEmulatorMemo::CloseExport() {
    if (FExportFile) std::fclose(FExportFile);
    FExportFile = nullptr;
}

std::u16string TTerminalEmulatorMemo::GetLastRowOfData() const {
    std::u16string text = getText();
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\r' || text.back() == u'\n' ||
                             text.back() == u'\t'))
        text.pop_back();
    const auto cut = text.find_last_of(u"\r\n");
    return cut == std::u16string::npos ? text : text.substr(cut + 1);
}

void TTerminalEmulatorMemo::Export(const std::string& chunk) {
    if (ExportPath.empty()) return;
    if (!FExportFile) {
        // A live record: written as it arrives, so others can read it while
        // it grows.
        FExportFile = std::fopen(ExportPath.c_str(), "wb");
        FBytesExported = 0;
        if (!FExportFile) {
            if (OnEmulatorError) OnEmulatorError(this, 0, "Cannot create the export file " + ExportPath);
            ExportPath.clear();
            return;
        }
    }
    std::string bytes = chunk;
    if (FEmulator && FEmulator->AppendLineFeed && chunk.find('\r') != std::string::npos) bytes.insert(0, "\r\n");
    const std::size_t n = std::fwrite(bytes.data(), 1, bytes.size(), FExportFile);
    std::fflush(FExportFile);
    FBytesExported += std::uint32_t(n);
    if (OnBytesExported) OnBytesExported(this, FBytesExported);
}

void TTerminalEmulatorMemo::ServerSend(const std::string&, const std::string& text, bool more) {
    if (!more) {
        if (OnEmulationFailed) OnEmulationFailed(this, 0);
        return;
    }
    if (ExportToFile) Export(text);
    if (text.size() == 1 && text[0] == '\b') {
        if (CursorX() > 0) Writestring(u"\b");
        return;
    }
    if (FReadOnly) {
        // Only the last chunks are ever written again: the list is cut
        // down as it grows, not just at the resume.
        if (LoggedData.size() >= 2 * kKeepChunks) {
            LoggedData.erase(LoggedData.begin(),
                             LoggedData.begin() + std::ptrdiff_t(LoggedData.size() - (kResumeChunks - 1)));
            FLoggedTrimmed = true;
        }
        LoggedData.push_back(text);
        return;
    }
    Writestring(cpage::cp1252_to_utf16(text));
}

void TTerminalEmulatorMemo::Resume() {
    SetReadOnly(false);
    if (LoggedData.size() > kKeepChunks || (FLoggedTrimmed && LoggedData.size() > kResumeChunks))
        LoggedData.erase(LoggedData.begin(), LoggedData.begin() + std::ptrdiff_t(LoggedData.size() - kResumeChunks));
    for (const std::string& chunk : LoggedData) {
        std::u16string text = cpage::cp1252_to_utf16(chunk);
        text.resize(text.size() >= 2 ? text.size() - 2 : 0);
        WriteLine(text);
    }
    if (!LoggedData.empty()) WriteLine(u"");
    LoggedData.clear();
    FLoggedTrimmed = false;
}

}  // namespace quorvel
