#include "quorvel/frame/QelFileDialogs.h"

#include "quorvel/frame/FrameLogic.h"
#include "quorvel/frame/QelControlUtils.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dirctrl.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <system_error>

#include "../../res/CAT_DRAG_COPY.xpm"
#include "quorvel/frame/QelWxHelpers.h"

namespace fs = std::filesystem;

namespace quorvel {

namespace {

bool isFolder(const std::string& p) {
    std::error_code ec;
    return !p.empty() && p != "\\" && fs::is_directory(p, ec);
}

}  // namespace

// ---- open and save ----------------------------------------------------------

TQelOpenDialog::TQelOpenDialog(bool saveDialog) : FSave(saveDialog), FShowObj(!saveDialog) { rebuild(); }

void TQelOpenDialog::SetStationType(TOvsDevType t) {
    FStationType = t;
    rebuild();
}
void TQelOpenDialog::SetShowObj(bool v) {
    FShowObj = v;
    rebuild();
}
void TQelOpenDialog::SetShowWire(bool v) {
    FShowWire = v;
    rebuild();
}

void TQelOpenDialog::rebuild() {
    FFilter = FSave ? SaveDialogFilter(FStationType, FShowObj, FShowWire)
                    : OpenDialogFilter(FStationType, FShowObj, FShowWire);
    if (!FSave) FMultiSelect = !OpenDialogSingleFile(FStationType);
    FilterIndex = 1;
}

bool TQelOpenDialog::Execute(wxWindow* owner) {
    std::string wildcard = FFilter;
    if (!wildcard.empty() && wildcard.back() == '|') wildcard.pop_back();
    long style = FSave ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (!FSave && FMultiSelect) style |= wxFD_MULTIPLE;
    wxFileDialog dlg(owner, W(Title), W(InitialDir), W(FileName), W(wildcard), style);
    dlg.SetFilterIndex(FilterIndex - 1);
    if (dlg.ShowModal() != wxID_OK) return false;
    std::vector<std::string> paths;
    if (!FSave && FMultiSelect) {
        wxArrayString all;
        dlg.GetPaths(all);
        for (const auto& p : all) paths.push_back(p.utf8_string());
    } else {
        paths.push_back(dlg.GetPath().utf8_string());
    }
    Accept(paths, dlg.GetFilterIndex() + 1);
    return true;
}

void TQelOpenDialog::Accept(const std::vector<std::string>& paths, int filterIndex) {
    Files = paths;
    FileName = paths.empty() ? std::string() : paths.front();
    FilterIndex = filterIndex;
}

void TQelSaveDialog::Accept(const std::vector<std::string>& paths, int filterIndex) {
    TQelOpenDialog::Accept(paths, filterIndex);
    if (!FileName.empty()) FileName = AddFilterExtension(FileName, FFilter, filterIndex);
    Files = {FileName};
}

// ---- folder picker ----------------------------------------------------------

TFormDirectorydialog::TFormDirectorydialog(wxWindow* owner)
    : TQelForm(owner, "FormDirectorydialog", "Select Directory", wxSize(372, 412),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      Timer(this) {
    SetMinClientSize({380, 240});
    LblCurrentDirectory =
        new wxStaticText(this, wxID_ANY, "Current Directory:", {16, 8}, wxDefaultSize, wxST_ELLIPSIZE_END,
                         "LblCurrentDirectory");
    PnlBottom = new wxPanel(this, wxID_ANY, {0, 412 - 44}, {372, 44}, wxTAB_TRAVERSAL, "PnlBottom");
    BtnNewFolder = NamedButton(PnlBottom, "BtnNewFolder", "New Folder", wxID_ANY, {8, 9}, {84, 26});
    BtnRefresh = NamedButton(PnlBottom, "BtnRefresh", "Refresh", wxID_ANY, {98, 9}, {84, 26});
    BtnOK = NamedButton(PnlBottom, "BtnOK", "OK", wxID_OK, {188, 9}, {84, 26});
    BtnCancel = NamedButton(PnlBottom, "BtnCancel", "Cancel", wxID_CANCEL, {278, 9}, {84, 26});
    ShellTreeView = new wxGenericDirCtrl(this, wxID_ANY, wxDirDialogDefaultFolderStr, {16, 30}, {340, 300},
                                         wxDIRCTRL_DIR_ONLY | wxDIRCTRL_EDIT_LABELS, wxEmptyString, 0, "ShellTreeView");
    auto* popup = new wxMenu;
    const int idNew = wxWindow::NewControlId(), idRename = wxWindow::NewControlId();
    popup->Append(idNew, "&New Folder");
    popup->Append(idRename, "&Rename");
    ShellTreeView->GetTreeCtrl()->Bind(wxEVT_CONTEXT_MENU, [this, popup, idNew, idRename](wxContextMenuEvent&) {
        const bool selected = ShellTreeView->GetTreeCtrl()->GetSelection().IsOk();
        popup->Enable(idNew, selected);
        popup->Enable(idRename, selected);
        PopupMenu(popup);
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { NewFolder(); }, idNew);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        auto* tree = ShellTreeView->GetTreeCtrl();
        if (tree->GetSelection().IsOk()) tree->EditLabel(tree->GetSelection());
    }, idRename);
    Bind(wxEVT_DESTROY, [popup, this](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == this) delete popup;
        e.Skip();
    });
    ShellTreeView->Bind(wxEVT_DIRCTRL_SELECTIONCHANGED, [this](wxTreeEvent& e) {
        UpdateButtons();
        e.Skip();
    });
    ShellTreeView->GetTreeCtrl()->Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& e) {
        e.Skip();
        CallAfter([this] { afterNameEdit(); });
    });
    ShellTreeView->GetTreeCtrl()->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F5) {
            const std::string d = Directory();
            ShellTreeView->ReCreateTree();
            SetDirectory(d);
            return;
        }
        e.Skip();
    });
    BtnNewFolder->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ShellTreeView->SetFocus();
        NewFolder();
    });
    BtnRefresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const std::string d = Directory();
        ShellTreeView->ReCreateTree();
        SetDirectory(d);
    });
    BtnOK->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // During the refresh after a rename the click waits for the timer.
        if (Timer.IsRunning()) {
            doModalResult = true;
            return;
        }
        if (IsModal()) EndModal(wxID_OK);
        else { SetReturnCode(wxID_OK); Hide(); }
    });
    BtnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (IsModal()) EndModal(wxID_CANCEL);
        else { SetReturnCode(wxID_CANCEL); Hide(); }
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { timerFired(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        relayout();
        e.Skip();
    });
    OnAfterFormShow() = [this](void*) {
        if (!directoryToSet.empty()) SetDirectory(directoryToSet);
    };
    TranslateTexts();
    relayout();
    UpdateButtons();
}

void TFormDirectorydialog::relayout() {
    const wxSize c = GetClientSize();
    PnlBottom->SetSize(0, c.y - 44, c.x, 44);
    const int treeTop = LblCurrentDirectory->GetRect().GetBottom() + 10;
    ShellTreeView->SetSize(16, treeTop, c.x - 32, std::max(20, c.y - 44 - treeTop - 10));
    const int labelWidth = c.x - 2 * 16;
    LblCurrentDirectory->SetSize(16, 8, labelWidth, -1);
    wxClientDC dc(LblCurrentDirectory);
    dc.SetFont(LblCurrentDirectory->GetFont());
    LblCurrentDirectory->SetLabel(W(ShortenPathToWidth(Directory(), dc, labelWidth)));
}

std::string TFormDirectorydialog::Directory() const {
    std::string p = ShellTreeView->GetPath().utf8_string();
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

void TFormDirectorydialog::SetDirectory(const std::string& dir) {
    if (!isFolder(dir)) return;
    directoryToSet = dir;
    if (ShellTreeView->ExpandPath(W(dir))) ShellTreeView->SelectPath(W(dir));
    else ShellTreeView->SelectPath("/");
    UpdateButtons();
}

void TFormDirectorydialog::UpdateButtons() {
    const std::string dir = ShellTreeView->GetPath().utf8_string();
    std::error_code ec;
    if (!isFolder(dir)) {
        BtnOK->Enable(false);
        BtnNewFolder->Enable(false);
    } else {
        BtnNewFolder->Enable(true);
        BtnOK->Enable(MustIncludeFile.empty() || fs::exists(fs::path(dir) / MustIncludeFile, ec));
    }
    relayout();
}

std::string TFormDirectorydialog::NewFolder() {
    const std::string parent = ShellTreeView->GetPath().utf8_string();
    if (!isFolder(parent)) return {};
    const std::string path = NewFolderName(parent, [](const std::string& p) {
        std::error_code ec;
        return fs::exists(p, ec);
    });
    std::error_code ec;
    if (!fs::create_directories(path, ec)) return {};
    ShellTreeView->ReCreateTree();
    if (!ShellTreeView->ExpandPath(W(path))) {
        ShellTreeView->SelectPath("/");
        return path;
    }
    ShellTreeView->SelectPath(W(path));
    auto* tree = ShellTreeView->GetTreeCtrl();
    if (IsShown() && tree->GetSelection().IsOk()) tree->EditLabel(tree->GetSelection());
    UpdateButtons();
    return path;
}

void TFormDirectorydialog::afterNameEdit() {
    Enable(false);
    wxBeginBusyCursor();
    Timer.StartOnce(RefreshDelayMs);
}

void TFormDirectorydialog::timerFired() {
    Timer.Stop();
    Enable(true);
    wxEndBusyCursor();
    UpdateButtons();
    if (doModalResult) {
        doModalResult = false;
        if (IsModal())
            EndModal(wxID_OK);
        else {
            SetReturnCode(wxID_OK);
            Hide();
        }
    }
}

bool TDirectoryDialog::Execute(wxWindow* owner) {
    auto* form = new TFormDirectorydialog(owner);
    form->SetSize(340, 400);
    form->SetDirectory(Directory);
    if (!Caption.empty() && Caption != " ") form->SetTitle(W(Caption));
    form->MustIncludeFile = MustIncludeFile;
    form->UpdateButtons();
    const int r = form->ShowModal();
    Directory = form->Directory();
    form->Destroy();
    return r == wxID_OK;
}

const wxCursor& DragCopyCursor() {
    static const wxCursor cursor = [] {
        wxImage img(CAT_DRAG_COPY_xpm);
        img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
        img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
        return wxCursor(img);
    }();
    return cursor;
}

}  // namespace quorvel
