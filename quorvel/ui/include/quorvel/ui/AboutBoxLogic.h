// The about box and the splash screen without widgets: the about window's
// layout, the module list and its export text, the splash geometry at the
// screen's pixel density, and the splash component's show and close rules
// on the repeating timer.
#pragma once

#include "quorvel/frame/QelTimer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

enum TShowState { ssSplash, ssNormal, ssVersions };
enum TFormPosition { fpScreenCenter, fpMainFormCenter, fpDesktopCenter };
enum TSplashType { ORVANE, Tesklin, Quorvel, Zephrum };

// ---- about window layout ------------------------------------------------

struct TAboutItem {
    bool visible = true;
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
};

// The about window's elements in client pixels. The window's routines read
// the sizes of the real controls into it, lay out and move them back.
struct TAboutLayout {
    int clientWidth = 529;
    int clientHeight = 432;
    int gap = 8;
    int topMargin = 0;  // round(panel width x 0.25), set by the vertical layout
    TAboutItem icon, product, fileVersion, additional, serverVersion, copyright, website;
    TAboutItem btnVersions, btnCustom, btnOK, listVersions;
};

// Icon and labels centred as one block, the versions list across the window.
void LayoutAboutHorizontal(TAboutLayout& l);
// Elements stacked below the background's top quarter; sets clientHeight.
void LayoutAboutVertical(TAboutLayout& l);
// The button row centred: OK, then Versions and the custom button when included.
void LayoutAboutButtons(TAboutLayout& l, bool includeVersions, bool includeCustom);
// The custom button's width for a caption of the given text width.
int AboutCustomButtonWidth(const TAboutLayout& l, int captionTextWidth);
// Visibility of the buttons and the list in a mode.
void ApplyAboutShowState(TAboutLayout& l, TShowState state, bool includeVersions, bool includeCustom);
// Height of the background picture stretched to a panel width.
int AboutBackgroundHeight(int panelWidth, int pictureWidth, int pictureHeight);

// ---- module list ---------------------------------------------------------

// The build's own development programs that lie beside the suite's
// programs in a build tree: benchmarks ("_bench", "_benchmark"), fuzz
// targets and replays ("_fuzz", "fuzz_", "-fuzz", "-replay", "_replay"),
// probes and test programs ("_probe", "_test", "_tests"); without regard to
// case.
bool IsDevelopmentProgram(const std::string& fileName);
// True for the program modules the versions list shows: ".dll", ".exe",
// ".ocx" and shared objects (".so", "name.so.1"), without regard to case,
// and files marked executable; never a development program.
bool IsModuleFile(const std::string& path);
// The modules in the folders (each searched with its subfolders; symbolic
// links and folders that cannot be read are skipped) and the extra files,
// without duplicates, sorted by file name without regard to case.
std::vector<std::string> ScanModules(std::vector<std::string> folders, const std::vector<std::string>& extraFiles);

struct TModuleRow {
    std::string caption;  // two spaces + file name
    std::string version;  // the file's version, or "Not available"
    std::string dateTime;
    std::string path;
};
// The row of a module: the running program's build version, "Not available"
// for a file without version facts; the modification time as local text.
TModuleRow ModuleRow(const std::string& path, const std::string& notAvailableText);
// The export of copy and save: the list's column captions as it shows them
// (translated), then the rows, each field trimmed, fields joined by tabs,
// lines ending in CR LF.
std::string ModuleRowsText(const std::vector<std::string>& captions, const std::vector<TModuleRow>& rows);
// The file name the save dialog proposes.
inline std::string ProposedVersionsFileName(const std::string& lastSaved) {
    return lastSaved.empty() ? "FileVersions.txt" : lastSaved;
}
// Column width from the widest text of the column.
inline int AboutColumnWidth(int widestText) { return int(widestText * 1.35 + 0.5); }

// ---- splash geometry -----------------------------------------------------

struct TSplashText {
    double size = 0, x = 0, y = 0;  // pixels
};
struct TSplashGeometry {
    double zoom = 1;
    int zoomPercent = 100;
    int width = 529, height = 193;  // the bitmap and the window's client size
    TSplashText product, build, copyright;
};
TSplashGeometry SplashGeometryFor(int pixelsPerInch, int pictureWidth = 529, int pictureHeight = 193);

// ---- splash component ----------------------------------------------------

// What the splash component needs of its window.
class iSplashWindow {
public:
    virtual ~iSplashWindow() = default;
    virtual void Execute() = 0;
    virtual void CloseWindow() = 0;  // hide and close; the component releases it afterwards
};

class TQelSplashScreen {
public:
    using TWindowFactory = std::function<std::unique_ptr<iSplashWindow>(TSplashType)>;
    explicit TQelSplashScreen(TWindowFactory factory);
    ~TQelSplashScreen();

    // Shows the splash; with a minimum time, it stays at least that long
    // and until CanClose is set. The wait argument has no effect.
    void ShowSplash(std::uint32_t minimumMs, bool waitForClose, TSplashType type);
    void CloseSplash();
    bool SplashShowing() const { return FSplashShowing; }
    bool CanClose() const { return FCanClose; }
    void SetCanClose(bool value);

private:
    void TimerTick();

    TWindowFactory FFactory;
    std::unique_ptr<iSplashWindow> SplashForm;
    bool FSplashShowing = false;
    bool FCanClose = true;
    TQelTimer FQelTimer;
};

// The about window shown as a splash: closes once the minimum time is over
// and, when asked to wait, the program has called CloseSplash.
class TAboutSplashRule {
public:
    explicit TAboutSplashRule(std::function<void()> closeWindow);
    void ShowSplash(std::uint32_t minimumMs, bool waitForClose);
    void CloseSplash();
    void DisableTimer() { FTimer.SetEnabled(false); }
    bool SplashShowing() const { return FSplashShowing; }

private:
    void TimerTick();
    std::function<void()> FCloseWindow;
    bool FSplashShowing = false, AppCloseOkay = true, TimerCloseOkay = false;
    TQelTimer FTimer;
};

}  // namespace quorvel
