// What every Quorvel window shares, without the window: the restored
// bounds and the window-state events, the after-show event that fires once,
// size and position kept in an in-memory ini file, the per-user registry or
// an XML ini file, keeping a window on the monitors, and starting programs
// and documents (RunProgram, OpenWithShell).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

class TMemIniFile;
class TXMLInifile;

using TNotifyEvent = std::function<void(void* Sender)>;

enum class TWindowState : std::int32_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

struct TQelRect {
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TQelRect& o) const {
        return Left == o.Left && Top == o.Top && Width == o.Width && Height == o.Height;
    }
};

// A key under HKEY_CURRENT_USER of the per-user registry.
struct TRegistryKey {
    std::string Path;
};

// What the form model asks of its window.
class iQelFormWindow {
public:
    virtual ~iQelFormWindow() = default;
    virtual TQelRect GetBounds() const = 0;
    virtual void SetBounds(const TQelRect& bounds) = 0;
    virtual TWindowState GetWindowState() const = 0;
    virtual void SetWindowState(TWindowState state) = 0;
    // Sizeable or sizeable tool-window border.
    virtual bool IsSizeable() const = 0;
    virtual std::vector<TQelRect> Monitors() const = 0;
    virtual TQelRect PrimaryScreen() const = 0;
    // Over the window's owner (on the screen without one).
    virtual void CentreOnOwner() {}
};

// The bounds moved into the union of the monitors: right and bottom edges
// first, then left and top, so a window larger than the union is aligned
// to its left and top.
TQelRect ForceRectOnMonitors(TQelRect r, const std::vector<TQelRect>& monitors);

class TQelFormState {
public:
    explicit TQelFormState(iQelFormWindow& window);
    ~TQelFormState();
    TQelFormState(const TQelFormState&) = delete;
    TQelFormState& operator=(const TQelFormState&) = delete;

    std::int32_t unMaximizedLeft = 0, unMaximizedTop = 0, unMaximizedWidth = 0, unMaximizedHeight = 0;
    TWindowState newWindowState = TWindowState::wsNormal;

    TNotifyEvent OnAfterFormShow, OnRestore, OnMaximize, OnMinimize, OnNormalize;
    void* Sender = nullptr;

    // Takes the current bounds as the restored ones.
    void CaptureBounds();
    // A size message with its new state and the window's size.
    void WMSize(TWindowState state, std::int32_t width, std::int32_t height);
    // A move message while the window is in the given state.
    void WMMove(std::int32_t left, std::int32_t top, TWindowState state);
    // The window became visible: OnAfterFormShow is posted to the main loop
    // and fires once in the form's life.
    void BecameVisible();
    bool AfterFormShowFired() const { return FAfterFormShowFired; }

    void SaveSizeInfo(TMemIniFile* ini, const std::string& section) const;
    void SaveSizeInfo(const TRegistryKey& key) const;
    void SaveSizeInfo(TXMLInifile* xml, const std::string& nodePath) const;
    void LoadSizeInfo(TMemIniFile* ini, const std::string& section);
    void loadSizeInfo(const TRegistryKey& key);
    void loadSizeInfo(TXMLInifile* xml, const std::string& nodePath);
    void forceWindowOnMonitor();

private:
    void applyState(std::int32_t stored);
    void applyBounds();

    iQelFormWindow& FWindow;
    bool FAfterFormShowFired = false;
    std::shared_ptr<bool> FAlive;
};

// Starts a program with its parameters as separate arguments (no shell):
// the folder's copy of the program when it exists there, else the name on
// the search path when the program's own folder does not exist, else the
// program as given. Returns the process id; raises EOSError with the text
// of the start failure.
int RunProgram(const std::string& program, const std::vector<std::string>& parameters,
               const std::string& folder);
// The text RunProgram raises for a start failure (errno value).
std::string RunProgramErrorText(int err, const std::string& program);
// Starts an executable file directly and opens any other file with the
// desktop's opener, in the given folder; returns the process id, 0 when
// nothing could be started. Shows nothing.
int OpenWithShell(const std::string& file, const std::vector<std::string>& parameters,
                  const std::string& folder);

}  // namespace quorvel
