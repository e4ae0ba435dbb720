// The open and save dialogs for a logger type's program files, the folder
// picker over a folder tree, and the drag-copy cursor.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/frame/QelForms.h"

#include <wx/cursor.h>
#include <wx/timer.h>

#include <string>
#include <vector>

class wxButton;
class wxGenericDirCtrl;
class wxMenu;
class wxStaticText;
class wxPanel;

namespace quorvel {

class TQelOpenDialog {
public:
    explicit TQelOpenDialog(bool saveDialog = false);
    TOvsDevType StationType() const { return FStationType; }
    void SetStationType(TOvsDevType t);
    bool ShowObj() const { return FShowObj; }
    void SetShowObj(bool v);
    bool ShowWire() const { return FShowWire; }
    void SetShowWire(bool v);
    // "description|pattern|..." as the dialog shows it.
    const std::string& Filter() const { return FFilter; }
    int FilterIndex = 1;  // 1-based
    bool MultiSelect() const { return FMultiSelect; }
    std::string InitialDir, FileName, Title;
    std::vector<std::string> Files;
    // Shows the system dialog; true on OK.
    virtual bool Execute(wxWindow* owner);
    virtual ~TQelOpenDialog() = default;

protected:
    // The choice the dialog returned (split out so tests can feed it).
    virtual void Accept(const std::vector<std::string>& paths, int filterIndex);
    void rebuild();
    bool FSave;
    TOvsDevType FStationType = TOvsDevType{};
    bool FShowObj;
    bool FShowWire = false;
    bool FMultiSelect = true;
    std::string FFilter;
};

class TQelSaveDialog : public TQelOpenDialog {
public:
    TQelSaveDialog() : TQelOpenDialog(true) {}
    // Adds the selected entry's extension to a name without one.
    void Accept(const std::vector<std::string>& paths, int filterIndex) override;
};

class TFormDirectorydialog : public TQelForm {
public:
    explicit TFormDirectorydialog(wxWindow* owner);
    wxStaticText* LblCurrentDirectory;
    wxPanel* PnlBottom;
    wxButton *BtnRefresh, *BtnOK, *BtnCancel, *BtnNewFolder;
    wxGenericDirCtrl* ShellTreeView;
    wxTimer Timer;
    // How long the tree is given to refresh after a folder is renamed.
    int RefreshDelayMs = 300;

    std::string Directory() const;
    void SetDirectory(const std::string& dir);
    std::string MustIncludeFile;
    // Creates "NewFolder" (or "NewFolder_2" ...) in the selected folder,
    // selects it and opens its name for editing; returns its path.
    std::string NewFolder();
    void UpdateButtons();

private:
    void relayout();
    void afterNameEdit();
    void timerFired();
    std::string directoryToSet;
    bool doModalResult = false;
};

class TDirectoryDialog {
public:
    std::string Directory, Caption, MustIncludeFile;
    bool Execute(wxWindow* owner);
};

// The drag-copy cursor "CAT_DRAG_COPY".
const wxCursor& DragCopyCursor();

}  // namespace quorvel
