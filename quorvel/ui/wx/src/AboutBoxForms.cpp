// The about window, the splash window and their components.
#include "quorvel/ui/AboutBoxForms.h"

#include "quorvel/client/QelAppInfo.h"
#include "quorvel/client/ServerConnection.h"
#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/BitmapResampler.h"

#include "qel/platform/files.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/strconv.h>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace about_forms {

enum : int { ID_AboutSelectAll = wxID_HIGHEST + 3101, ID_AboutCopy, ID_AboutSave };

TBitmap24 ToBitmap24(const wxImage& img) {
    TBitmap24 out(img.GetWidth(), img.GetHeight());
    const unsigned char* rgb = img.GetData();
    for (int y = 0; y < img.GetHeight(); ++y) {
        std::uint8_t* row = out.ScanLine(y);
        for (int x = 0; x < img.GetWidth(); ++x) {
            const unsigned char* p = rgb + (std::size_t(y) * std::size_t(img.GetWidth()) + std::size_t(x)) * 3;
            row[x * 3 + 0] = p[2];
            row[x * 3 + 1] = p[1];
            row[x * 3 + 2] = p[0];
        }
    }
    return out;
}

wxImage FromBitmap24(const TBitmap24& bmp) {
    wxImage img(bmp.Width(), bmp.Height(), false);
    unsigned char* rgb = img.GetData();
    for (int y = 0; y < bmp.Height(); ++y) {
        const std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < bmp.Width(); ++x) {
            unsigned char* p = rgb + (std::size_t(y) * std::size_t(bmp.Width()) + std::size_t(x)) * 3;
            p[0] = row[x * 3 + 2];
            p[1] = row[x * 3 + 1];
            p[2] = row[x * 3 + 0];
        }
    }
    return img;
}

// A picture scaled with the program's resampler (Lanczos-3).
wxBitmap Stretched(const wxBitmap& picture, int width, int height) {
    if (!picture.IsOk() || width <= 0 || height <= 0) return wxBitmap();
    const TBitmap24 src = ToBitmap24(picture.ConvertToImage());
    TBitmap24 dst(width, height);
    StretchBitmap(src, dst, false);
    return wxBitmap(FromBitmap24(dst));
}

// A vertical gradient with a soft diagonal band: the look of the built-in pictures.
wxBitmap GradientPicture(int w, int h, wxColour top, wxColour bottom, wxColour band) {
    wxImage img(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double t = double(y) / std::max(1, h - 1);
            const double d = std::fabs(double(x) * 0.35 - double(y) - w * 0.12) / (h * 0.5);
            const double b = std::max(0.0, 1.0 - d) * 0.35;
            const auto mix = [&](unsigned char a, unsigned char c, unsigned char e) {
                const double v = a + (c - a) * t;
                return static_cast<unsigned char>(std::clamp(v + (e - v) * b, 0.0, 255.0));
            };
            img.SetRGB(x, y, mix(top.Red(), bottom.Red(), band.Red()), mix(top.Green(), bottom.Green(), band.Green()),
                       mix(top.Blue(), bottom.Blue(), band.Blue()));
        }
    return wxBitmap(img);
}

wxBitmap AboutBackground() {
    return GradientPicture(529, 193, wxColour(28, 64, 122), wxColour(236, 241, 248), wxColour(255, 255, 255));
}

std::string Utf8Of(const std::u16string& s) {
    if (s.empty()) return {};
    wxMBConvUTF16 conv;
    const wxString w(reinterpret_cast<const char*>(s.data()), conv, s.size() * sizeof(char16_t));
    return w.utf8_string();
}

std::string ProductLine(const TQelAppInfo& info) {
    return info.GetByIndex(TQelAppInfo::ProductName) + " " + info.GetByIndex(TQelAppInfo::ProductVersion);
}

std::string BuildLine(const TQelAppInfo& info) {
    return GetTranslatedString("STR_Build", "AboutBoxForm", "Build ") + info.GetByIndex(TQelAppInfo::FileVersion);
}

}  // namespace about_forms

wxBitmap AboutBuiltInPicture(TSplashType type) {
    switch (type) {
    case Tesklin: return about_forms::GradientPicture(529, 193, {18, 70, 48}, {8, 30, 20}, {90, 160, 110});
    case Quorvel: return about_forms::GradientPicture(529, 193, {22, 52, 110}, {8, 18, 44}, {80, 140, 220});
    case Zephrum: return about_forms::GradientPicture(529, 193, {92, 40, 20}, {36, 14, 8}, {220, 140, 60});
    default: return about_forms::GradientPicture(529, 193, {50, 50, 58}, {16, 16, 20}, {150, 150, 170});
    }
}

wxBitmap AboutProgramIcon(int size) {
    wxBitmap bmp(256, 256, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
            gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, 0, 256, wxColour(60, 120, 210), wxColour(18, 44, 100)));
            gc->SetPen(wxPen(wxColour(10, 30, 70), 6));
            gc->DrawRoundedRectangle(12, 12, 232, 232, 40);
            gc->SetPen(wxPen(wxColour(245, 245, 245), 22));
            gc->SetBrush(*wxTRANSPARENT_BRUSH);
            gc->DrawEllipse(62, 58, 132, 132);
            gc->StrokeLine(150, 150, 196, 204);
        }
    }
    return about_forms::Stretched(bmp, size, size);
}

// ---- TFormAboutBox -----------------------------------------------------------

TFormAboutBox::TFormAboutBox(wxWindow* owner)
    : TQelForm(owner, "FormAboutBox", "About", wxSize(529, 432),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW) {
    PnlMain = new wxPanel(this, wxID_ANY, {0, 0}, {529, 432}, wxTAB_TRAVERSAL, "PnlMain");
    PnlMain->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPanelPaint(); });
    BackgroundImage = about_forms::AboutBackground();
    IcoImage = new wxStaticBitmap(PnlMain, wxID_ANY, AboutProgramIcon(96), {0, 0}, {96, 96}, 0, "IcoImage");

    const auto label = [this](const char* name, int px, bool bold) {
        auto* l = new wxStaticText(PnlMain, wxID_ANY, "", {0, 0}, wxDefaultSize, 0, name);
        wxFontInfo info(wxSize(0, px));
        info.FaceName("Arial");
        if (bold) info.Bold().Italic();
        l->SetFont(wxFont(info));
        l->SetForegroundColour(*wxBLACK);
        return l;
    };
    LblProduct = label("LblProduct", 19, true);
    LblFileVersion = label("LblFileVersion", 11, false);
    LblAdditional = label("LblAdditional", 11, false);
    LblServerVersion = label("LblServerVersion", 11, false);
    LblCopyright = label("LblCopyright", 11, false);
    LblWebsite = label("LblWebsite", 11, false);
    {
        wxFont f = LblWebsite->GetFont();
        f.SetUnderlined(true);
        LblWebsite->SetFont(f);
    }
    LblWebsite->SetForegroundColour(*wxBLUE);
    LblWebsite->SetCursor(wxCursor(wxCURSOR_HAND));
    LblWebsite->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
        if (webSiteAddress.empty()) return;
        if (OpenAddressHook) OpenAddressHook(webSiteAddress);
        else OpenWithShell(webSiteAddress, {}, "");
    });
    LblWebsite->Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) { LblWebsite->SetForegroundColour(*wxRED); LblWebsite->Refresh(); });
    LblWebsite->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { LblWebsite->SetForegroundColour(*wxBLUE); LblWebsite->Refresh(); });

    const wxFont buttonFont(wxFontInfo(wxSize(0, 11)).FaceName("Arial"));
    BtnOK = NamedButton(PnlMain, "BtnOK", "OK", wxID_OK, {0, 0}, {75, 25});
    BtnVersions = NamedButton(PnlMain, "BtnVersions", "Versions", wxID_ANY, {0, 0}, {75, 25});
    BtnCustom = NamedButton(PnlMain, "BtnCustom", "", wxID_ANY, {0, 0}, {75, 25});
    for (auto* b : {BtnOK, BtnVersions, BtnCustom}) b->SetFont(buttonFont);
    BtnOK->SetDefault();
    BtnOK->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_OK); });
    BtnVersions->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (currShowState == ssNormal) {
            BuildModuleList();
            SetShowState(ssVersions);
        } else {
            SetShowState(ssNormal);
        }
    });
    BtnCustom->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (OnCustomButtonClick) OnCustomButtonClick(this);
    });

    ListVersions = new wxListCtrl(PnlMain, wxID_ANY, {0, 0}, {513, 200}, wxLC_REPORT | wxBORDER_SUNKEN,
                                  wxDefaultValidator, "ListVersions");
    ListVersions->AppendColumn("Module Name", wxLIST_FORMAT_LEFT, 162);
    ListVersions->AppendColumn("Version", wxLIST_FORMAT_LEFT, 145);
    ListVersions->AppendColumn("Date/Time");
    ListVersions->AppendColumn("File Path");
    ListVersions->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { ListVersionsKeyDown(e); });
    ListVersions->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { ListVersionsMouseDown(e); });
    ListVersions->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { ListVersionsMouseMove(e); });
    ListVersions->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { buttonDown = false; e.Skip(); });
    ListVersions->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { ShowPopup(); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        switch (e.GetId()) {
        case about_forms::ID_AboutSelectAll: SelectAll(); break;
        case about_forms::ID_AboutCopy: CopySelectedToClipboard(); break;
        case about_forms::ID_AboutSave: SaveSelectedToFile(); break;
        default: e.Skip(); break;
        }
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(wxID_CANCEL); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        FormResize();
        e.Skip();
    });

    TranslateTexts();
    SetShowState(ssNormal);
    Centre();
}

void TFormAboutBox::SetIncludeVerBtn(bool value) {
    FIncludeVerBtn = value;
    LayoutAll();
}

void TFormAboutBox::SetIncludeCustomButton(bool value) {
    fIncludeCustomButton = value;
    LayoutAll();
}

void TFormAboutBox::SetCustomButtonCaption(const std::string& caption) {
    BtnCustom->SetLabel(W(caption));
    TAboutLayout l;
    ReadLayout(l);
    LayoutAboutVertical(l);  // the top margin
    BtnCustom->SetSize(AboutCustomButtonWidth(l, BtnCustom->GetTextExtent(W(caption)).x), BtnOK->GetSize().y);
    LayoutAll();
}

void TFormAboutBox::SetServer(const std::string& text) {
    LblServerVersion->SetLabel(W(text));
    LayoutAll();
}

void TFormAboutBox::loadAppInfo() {
    TQelAppInfo info;
    LblProduct->SetLabel(W(ProductTextOverride.empty() ? about_forms::ProductLine(info) : ProductTextOverride));
    LblFileVersion->SetLabel(W(about_forms::BuildLine(info)));
    LblCopyright->SetLabel(W(info.GetByIndex(TQelAppInfo::LegalCopyright)));
    LblAdditional->SetLabel("");
    LblWebsite->SetLabel(W(webSiteAddress));
    LayoutAll();
}

void TFormAboutBox::SetShowState(TShowState state) {
    const wxRect before = GetScreenRect();
    currShowState = state;
    Enable(state != ssSplash);
    LayoutAll();
    // A window that widened or narrowed keeps its centre, inside its screen.
    const wxSize size = GetSize();
    if (IsShown() && size.x != before.width) {
        const int display = wxDisplay::GetFromWindow(this);
        const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
        const int x = before.x + (before.width - size.x) / 2;
        Move(std::clamp(x, area.x, std::max(area.x, area.GetRight() + 1 - size.x)), GetPosition().y);
    }
}

void TFormAboutBox::ReadLayout(TAboutLayout& l) const {
    // The versions list cannot be widened by the user (the border is fixed):
    // the window widens with it, so that every column (the paths among
    // them) shows whole, and narrows again without it.
    l.clientWidth = currShowState == ssVersions ? VersionsClientWidth() : TAboutLayout{}.clientWidth;
    const auto item = [](wxWindow* w, bool visible) {
        wxSize s = w->GetSize();
        if (w->IsKindOf(wxCLASSINFO(wxStaticText))) {
            s = w->GetTextExtent(static_cast<wxStaticText*>(w)->GetLabel());
            s.x += 2;  // room for the italic overhang
        }
        return TAboutItem{visible, 0, 0, s.x, s.y};
    };
    l.icon = item(IcoImage, true);
    l.product = item(LblProduct, true);
    l.fileVersion = item(LblFileVersion, true);
    l.additional = item(LblAdditional, !LblAdditional->GetLabel().empty());
    l.serverVersion = item(LblServerVersion, !LblServerVersion->GetLabel().empty());
    l.copyright = item(LblCopyright, !LblCopyright->GetLabel().empty());
    l.website = item(LblWebsite, !webSiteAddress.empty());
    l.btnOK = item(BtnOK, true);
    l.btnVersions = item(BtnVersions, true);
    l.btnCustom = item(BtnCustom, true);
    l.listVersions = item(ListVersions, true);
}

void TFormAboutBox::WriteLayout(const TAboutLayout& l) {
    const auto put = [](wxWindow* w, const TAboutItem& i) {
        w->Show(i.visible);
        w->SetSize(i.left, i.top, i.width, i.height);
    };
    put(IcoImage, l.icon);
    put(LblProduct, l.product);
    put(LblFileVersion, l.fileVersion);
    put(LblAdditional, l.additional);
    put(LblServerVersion, l.serverVersion);
    put(LblCopyright, l.copyright);
    put(LblWebsite, l.website);
    put(BtnOK, l.btnOK);
    put(BtnVersions, l.btnVersions);
    put(BtnCustom, l.btnCustom);
    put(ListVersions, l.listVersions);
    SetClientSize(l.clientWidth, l.clientHeight);
    PnlMain->SetSize(0, 0, l.clientWidth, l.clientHeight);
    Refresh();
}

int TFormAboutBox::VersionsClientWidth() const {
    const int narrowest = TAboutLayout{}.clientWidth;
    if (!ListVersions) return narrowest;
    int columns = 0;
    for (int c = 0; c < ListVersions->GetColumnCount(); ++c) columns += ListVersions->GetColumnWidth(c);
    // The list's border and its vertical scroll bar beside the columns.
    const int frame = ListVersions->GetSize().x - ListVersions->GetClientSize().x;
    const int wanted =
        columns + frame + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, ListVersions) + 2 * TAboutLayout{}.gap;
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    return std::max(narrowest, std::min(wanted, area.width * 9 / 10));
}

void TFormAboutBox::LayoutAll() {
    if (!ListVersions) return;
    TAboutLayout l;
    ReadLayout(l);
    ApplyAboutShowState(l, currShowState, FIncludeVerBtn, fIncludeCustomButton);
    LayoutAboutHorizontal(l);
    LayoutAboutButtons(l, FIncludeVerBtn || currShowState == ssVersions, fIncludeCustomButton);
    LayoutAboutVertical(l);
    WriteLayout(l);
    FormResize();
}

void TFormAboutBox::FormResize() {
    if (!PnlMain || !BackgroundImage.IsOk()) return;
    const int w = PnlMain->GetClientSize().x;
    const int h = AboutBackgroundHeight(w, BackgroundImage.GetWidth(), BackgroundImage.GetHeight());
    if (!PaintBox.IsOk() || PaintBox.GetWidth() != w || PaintBox.GetHeight() != h)
        PaintBox = about_forms::Stretched(BackgroundImage, w, h);
    PnlMain->Refresh();
}

void TFormAboutBox::OnPanelPaint() {
    wxPaintDC dc(PnlMain);
    if (PaintBox.IsOk()) dc.DrawBitmap(PaintBox, 0, 0);
}

void TFormAboutBox::Finish(int result) {
    if (currShowState != ssNormal) SetShowState(ssNormal);
    Enable(true);
    if (IsModal()) EndModal(result);
    else Hide();
}

void TFormAboutBox::BuildModuleList() {
    ListVersions->DeleteAllItems();
    files.clear();
    FRows.clear();
    std::vector<std::string> paths = AdvPaths;
    paths.push_back(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath().utf8_string());
    files = ScanModules(paths, AdvFileNames);
    const std::string notAvailable = GetTranslatedString("STR_NotAvailable", "AboutBoxForm", "Not available");
    maxNameLength = maxVersionLength = maxDateTimeLength = maxPathLength = 0;
    for (const auto& f : files) {
        FRows.push_back(ModuleRow(f, notAvailable));
        const TModuleRow& r = FRows.back();
        const long i = ListVersions->InsertItem(ListVersions->GetItemCount(), W(r.caption));
        ListVersions->SetItem(i, 1, W(r.version));
        ListVersions->SetItem(i, 2, W(r.dateTime));
        ListVersions->SetItem(i, 3, W(r.path));
        maxNameLength = std::max(maxNameLength, GetTextExtent(W(r.caption)).x);
        maxVersionLength = std::max(maxVersionLength, GetTextExtent(W(r.version)).x);
        maxDateTimeLength = std::max(maxDateTimeLength, GetTextExtent(W(r.dateTime)).x);
        maxPathLength = std::max(maxPathLength, GetTextExtent(W(r.path)).x);
    }
    ListVersions->SetColumnWidth(0, AboutColumnWidth(maxNameLength));
    ListVersions->SetColumnWidth(1, AboutColumnWidth(maxVersionLength));
    ListVersions->SetColumnWidth(2, AboutColumnWidth(maxDateTimeLength));
    ListVersions->SetColumnWidth(3, AboutColumnWidth(maxPathLength));
}

std::string TFormAboutBox::SelectedRowsText() const {
    std::vector<TModuleRow> chosen;
    for (long i = -1; (i = ListVersions->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
        if (std::size_t(i) < FRows.size()) chosen.push_back(FRows[std::size_t(i)]);
    std::vector<std::string> captions;
    for (int c = 0; c < ListVersions->GetColumnCount(); ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        ListVersions->GetColumn(c, column);
        captions.push_back(column.GetText().utf8_string());
    }
    return ModuleRowsText(captions, chosen);
}

void TFormAboutBox::SelectAll() {
    for (long i = 0; i < ListVersions->GetItemCount(); ++i)
        ListVersions->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void TFormAboutBox::CopySelectedToClipboard() {
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(W(SelectedRowsText())));
        wxTheClipboard->Close();
    }
}

bool TFormAboutBox::SaveSelectedToFile() {
    const std::string proposed = ProposedVersionsFileName(lastSavedFileName);
    std::optional<std::string> chosen;
    if (SaveDialogHook) {
        chosen = SaveDialogHook(proposed);
    } else {
        wxFileDialog dlg(this, "Save", "", W(proposed), "Text files (*.txt)|*.txt|All files|*",
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dlg.ShowModal() == wxID_OK) chosen = dlg.GetPath().utf8_string();
    }
    if (!chosen || chosen->empty()) return false;
    std::string error;
    if (!qel::platform::write_file_atomically(*chosen, SelectedRowsText(), 0644, &error)) {
        ShowMessageBox(error, "About", 0x10);
        return false;
    }
    lastSavedFileName = *chosen;
    return true;
}

void TFormAboutBox::ListVersionsKeyDown(wxKeyEvent& e) {
    if (e.ControlDown() && e.GetKeyCode() == 'C') CopySelectedToClipboard();
    else if (e.ControlDown() && e.GetKeyCode() == 'A') SelectAll();
    else e.Skip();
}

void TFormAboutBox::ListVersionsMouseDown(wxMouseEvent& e) {
    int flags = 0;
    buttonDown = ListVersions->HitTest(e.GetPosition(), flags) != wxNOT_FOUND;
    e.Skip();
}

void TFormAboutBox::ListVersionsMouseMove(wxMouseEvent& e) {
    if (buttonDown && e.LeftIsDown()) {
        int flags = 0;
        const long row = ListVersions->HitTest(e.GetPosition(), flags);
        if (row != wxNOT_FOUND) ListVersions->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    } else {
        buttonDown = false;
    }
    e.Skip();
}

void TFormAboutBox::ShowPopup() {
    wxMenu menu;
    menu.Append(about_forms::ID_AboutSelectAll, "Select &All");
    menu.AppendSeparator();
    menu.Append(about_forms::ID_AboutCopy, "&Copy Selected to Clipboard");
    menu.Append(about_forms::ID_AboutSave, "&Save Selected to File...");
    PopupMenu(&menu);
}

// ---- TQelAboutBox ------------------------------------------------------------

TQelAboutBox::TQelAboutBox(wxWindow* owner) : FOwner(owner), FSplashRule([this] {
    if (FForm) {
        FForm->Hide();
        FForm->SetShowState(ssNormal);
    }
}) {}

TQelAboutBox::~TQelAboutBox() {
    FSplashRule.DisableTimer();
    if (FForm) FForm->Destroy();
}

TFormAboutBox* TQelAboutBox::Form() {
    if (!FForm) FForm = new TFormAboutBox(FOwner);
    return FForm;
}

void TQelAboutBox::UpdateServerName() {
    Form()->SetServer(ServerConnection ? about_forms::Utf8Of(ServerConnection->ServerName()) : Server);
}

void TQelAboutBox::Prepare() {
    TFormAboutBox* f = Form();
    f->AdvFileNames = AdvFileNames;
    f->AdvPaths = AdvPaths;
    f->webSiteAddress = webSiteAddress;
    f->ProductTextOverride = ProductTextOverride;
    f->OnCustomButtonClick = OnCustomButtonClick;
    f->SetIncludeVerBtn(IncludeVerBtn);
    f->SetIncludeCustomButton(IncludeCustomButton);
    if (!CustomButtonCaption.empty()) f->SetCustomButtonCaption(CustomButtonCaption);
    f->loadAppInfo();
    UpdateServerName();
    if (FormPosition == fpMainFormCenter && FOwner) f->CentreOnParent();
    else f->CentreOnScreen();
}

int TQelAboutBox::Execute() {
    Prepare();
    return Form()->ShowModal();
}

void TQelAboutBox::ShowSplash(std::uint32_t minimumMs, bool waitForClose) {
    Prepare();
    Form()->SetShowState(ssSplash);
    Form()->Show();
    FSplashRule.ShowSplash(minimumMs, waitForClose);
}

void TQelAboutBox::CloseSplash() { FSplashRule.CloseSplash(); }

// ---- TFormSplash -------------------------------------------------------------

TFormSplash::TFormSplash(wxWindow* owner, TSplashType type)
    : wxFrame(owner, wxID_ANY, "Splash!", wxDefaultPosition, wxSize(533, 201),
              wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW, "FormSplash"),
      FSplashType(type), TimerSplash(this) {
    TQelAppInfo info;
    ProductText = about_forms::ProductLine(info);
    BuildText = about_forms::BuildLine(info);
    CopyrightText = info.GetByIndex(TQelAppInfo::LegalCopyright);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        if (Bitmap.IsOk()) dc.DrawBitmap(Bitmap, 0, 0);
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) { OnKey(e); });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnMouseDown(e); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { OnMouseMove(e); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
        if (HasCapture()) ReleaseMouse();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(); });
}

void TFormSplash::Execute() {
    FGeometry = SplashGeometryFor(GetDPI().y);
    FZoomPercent = FGeometry.zoomPercent;
    DrawSplash();
    SetClientSize(FGeometry.width, FGeometry.height);
    CentreOnScreen();
    Show();
    Raise();
    Refresh();
    Update();
    TimerSplash.StartOnce(16000);
}

void TFormSplash::DrawSplash() {
    const wxBitmap picture = AboutBuiltInPicture(FSplashType);
    Bitmap = picture.GetWidth() == FGeometry.width && picture.GetHeight() == FGeometry.height
                 ? picture
                 : about_forms::Stretched(picture, FGeometry.width, FGeometry.height);
    wxMemoryDC dc(Bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc) return;
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    const wxColour textColour(240, 240, 240);
    const auto draw = [&](const std::string& text, const TSplashText& at) {
        gc->SetFont(gc->CreateFont(at.size, "Arial", wxFONTFLAG_DEFAULT, textColour));
        gc->DrawText(W(text), at.x, at.y);
    };
    draw(ProductText, FGeometry.product);
    draw(BuildText, FGeometry.build);
    draw(CopyrightText, FGeometry.copyright);
}

void TFormSplash::OnKey(wxKeyEvent&) { Close(); }

void TFormSplash::OnMouseDown(wxMouseEvent& e) {
    FDragOffset = e.GetPosition();
    if (!HasCapture()) CaptureMouse();
}

void TFormSplash::OnMouseMove(wxMouseEvent& e) {
    if (e.Dragging() && e.LeftIsDown() && HasCapture()) Move(ClientToScreen(e.GetPosition()) - FDragOffset);
}

namespace about_forms {

// The splash component's view of a splash window; the window may already
// have closed itself (its timer, a key).
class SplashWindowAdapter final : public iSplashWindow {
public:
    explicit SplashWindowAdapter(TFormSplash* form) : FForm(form) {}
    ~SplashWindowAdapter() override { CloseWindow(); }
    void Execute() override {
        if (FForm) FForm->Execute();
    }
    void CloseWindow() override {
        if (!FForm) return;
        TFormSplash* form = FForm;
        FForm = nullptr;
        form->Hide();
        form->Destroy();
    }

private:
    wxWeakRef<TFormSplash> FForm;
};

}  // namespace about_forms

TQelSplashScreen::TWindowFactory SplashWindowFactory(wxWindow* owner) {
    return [owner](TSplashType type) -> std::unique_ptr<iSplashWindow> {
        return std::make_unique<about_forms::SplashWindowAdapter>(new TFormSplash(owner, type));
    };
}

}  // namespace quorvel
