// The about window, the splash window and their components: thin wx views
// over the rules of AboutBoxLogic.h.
#pragma once

#include "quorvel/ui/AboutBoxLogic.h"
#include "quorvel/frame/QelForms.h"

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;

namespace quorvel {

class TServerConnection;

// The program's built-in pictures, drawn at start: the four splash
// pictures (529 x 193), the about window's background and the 256-pixel icon.
wxBitmap AboutBuiltInPicture(TSplashType type);
wxBitmap AboutProgramIcon(int size);

class TFormAboutBox : public TQelForm {
public:
    explicit TFormAboutBox(wxWindow* owner);

    std::vector<std::string> AdvPaths, AdvFileNames;
    std::string ProductTextOverride, webSiteAddress, lastSavedFileName;
    TNotifyEvent OnCustomButtonClick;
    // Tests answer the save dialog: the chosen file, or nothing for Cancel.
    std::function<std::optional<std::string>(const std::string& proposed)> SaveDialogHook;
    // Tests see the web-site address instead of a browser opening.
    std::function<void(const std::string&)> OpenAddressHook;

    bool IncludeVerBtn() const { return FIncludeVerBtn; }
    void SetIncludeVerBtn(bool value);
    bool IncludeCustomButton() const { return fIncludeCustomButton; }
    void SetIncludeCustomButton(bool value);
    void SetCustomButtonCaption(const std::string& caption);
    void SetServer(const std::string& text);

    void loadAppInfo();
    TShowState ShowState() const { return currShowState; }
    void SetShowState(TShowState state);
    void BuildModuleList();
    std::string SelectedRowsText() const;
    void SelectAll();
    void CopySelectedToClipboard();
    bool SaveSelectedToFile();
    void FormResize();

    wxPanel* PnlMain = nullptr;
    wxStaticBitmap* IcoImage = nullptr;
    wxStaticText *LblProduct = nullptr, *LblFileVersion = nullptr, *LblAdditional = nullptr,
                 *LblServerVersion = nullptr, *LblCopyright = nullptr, *LblWebsite = nullptr;
    wxButton *BtnOK = nullptr, *BtnVersions = nullptr, *BtnCustom = nullptr;
    wxListCtrl* ListVersions = nullptr;
    wxBitmap BackgroundImage, PaintBox;
    std::vector<std::string> files;

private:
    void LayoutAll();
    void ReadLayout(TAboutLayout& l) const;
    // The inside width that shows the versions list's columns whole, within
    // most of the screen's width (never below the window's own width).
    int VersionsClientWidth() const;
    void WriteLayout(const TAboutLayout& l);
    void Finish(int result);
    void OnPanelPaint();
    void ListVersionsKeyDown(wxKeyEvent& e);
    void ListVersionsMouseDown(wxMouseEvent& e);
    void ListVersionsMouseMove(wxMouseEvent& e);
    void ShowPopup();

    TShowState currShowState = ssNormal;
    bool FIncludeVerBtn = true, fIncludeCustomButton = false, buttonDown = false;
    int maxNameLength = 0, maxVersionLength = 0, maxDateTimeLength = 0, maxPathLength = 0;
    std::vector<TModuleRow> FRows;
};

// The about box component: owns its window and prepares it on each show.
class TQelAboutBox {
public:
    explicit TQelAboutBox(wxWindow* owner);
    ~TQelAboutBox();

    TFormPosition FormPosition = fpMainFormCenter;
    TServerConnection* ServerConnection = nullptr;
    std::string Server, ProductTextOverride, webSiteAddress, CustomButtonCaption;
    std::vector<std::string> AdvPaths, AdvFileNames;
    bool IncludeVerBtn = true, IncludeCustomButton = false;
    TNotifyEvent OnCustomButtonClick;

    // Prepares and shows the window modally.
    int Execute();
    // Prepares and shows the window without waiting (tests, the splash mode).
    void Prepare();
    void UpdateServerName();
    void ShowSplash(std::uint32_t minimumMs, bool waitForClose);
    void CloseSplash();
    bool SplashShowing() const { return FSplashRule.SplashShowing(); }
    TFormAboutBox* Form();

private:
    wxWindow* FOwner;
    TFormAboutBox* FForm = nullptr;
    TAboutSplashRule FSplashRule;
};

// The borderless splash window: the chosen picture scaled to the screen's
// pixel density with the product, build and copyright texts drawn on it.
class TFormSplash : public wxFrame {
public:
    TFormSplash(wxWindow* owner, TSplashType type);
    void Execute();
    TSplashType SplashType() const { return FSplashType; }
    int ZoomPercent() const { return FZoomPercent; }
    const TSplashGeometry& Geometry() const { return FGeometry; }
    std::string ProductText, BuildText, CopyrightText;

private:
    void DrawSplash();
    void OnKey(wxKeyEvent& e);
    void OnMouseDown(wxMouseEvent& e);
    void OnMouseMove(wxMouseEvent& e);

    TSplashType FSplashType;
    int FZoomPercent = 100;
    TSplashGeometry FGeometry;
    wxBitmap Bitmap;
    wxTimer TimerSplash;
    wxPoint FDragOffset;
};

// The splash component's window factory over TFormSplash.
TQelSplashScreen::TWindowFactory SplashWindowFactory(wxWindow* owner);

}  // namespace quorvel
