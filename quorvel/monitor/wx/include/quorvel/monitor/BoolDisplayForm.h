// The ports-and-flags window: TFormBoolDisplay shows a TBoolDisplayModel as
// a grid of lights (a button each) with names (an edit each), the buttons
// "&Add...", "&Defaults" and "&Help" and a pop-up menu (add, delete, rename,
// save and load of ".bdc" layouts); TBooleanDialog is the component the
// Monitor tab owns and opens it through.
#pragma once

#include "quorvel/monitor/AddSelectionForm.h"
#include "quorvel/monitor/BoolDisplay.h"

#include "quorvel/frame/QelForms.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvel {

class TFormBoolDisplay : public TQelForm {
public:
    TFormBoolDisplay(wxWindow* owner, bool useDesktopParent);
    ~TFormBoolDisplay() override;

    TBoolDisplayModel Model;
    TAddDialog AddDialog;

    void Execute(const std::string& station, TMemIniFile* ini);
    // The display controls, by ItemIndex.
    wxBitmapButton* Light(std::int32_t index) const { return FLights.at(std::size_t(index)); }
    wxTextCtrl* NameEdit(std::int32_t index) const { return FEdits.at(std::size_t(index)); }
    std::int32_t SelectedDisplay() const { return FSelected; }

    void AddClick();
    void DeleteClick();
    void RenameClick();
    void DefaultsClick();
    void SaveClick();
    void LoadClick();

    wxButton* BtnAdd;
    wxButton* BtnDefaults;
    wxButton* BtnHelp;
    // Questions and messages (tests answer them): Windows message-box flags
    // and results as ShowMessageBox.
    std::function<int(const std::string& text, const std::string& caption, unsigned flags)> AskUser;
    // File choice of load and save (tests name the file); empty: cancelled.
    std::function<std::string(bool save, const std::string& folder)> ChooseFile;

private:
    void Regrid();
    void UpdateDisplays();
    void EnterEdit(std::int32_t index);
    void LeaveEdit(std::int32_t index);
    // Ends the rename of the display's name (editable no more, plain colours).
    void EndRename(std::int32_t index);
    void StartRename(std::int32_t index);
    void ShowPopup(std::int32_t index);
    void PlaceAll();
    void PlaceButtons();

    std::vector<wxBitmapButton*> FLights;
    std::vector<wxTextCtrl*> FEdits;
    wxBitmap FTrue, FFalse, FGrey;
    std::int32_t FSelected = -1;
    std::int32_t FRenaming = -1;
};

class TBooleanDialog {
public:
    explicit TBooleanDialog(wxWindow* owner);
    ~TBooleanDialog();
    TBooleanDialog(const TBooleanDialog&) = delete;
    TBooleanDialog& operator=(const TBooleanDialog&) = delete;

    TServerConnection* ServerConn = nullptr;
    bool ShowButton = false;
    std::string HelpFile;
    bool CloneTables() const { return FCloneTables; }
    bool Paused() const { return FPaused; }
    bool Connected() const { return FConnected; }
    void SetCloneTables(bool on);
    void SetPaused(bool on);
    void SetConnected(bool on);
    bool Showing() const { return FForm && FForm->Model.Showing; }
    bool Visible() const { return FForm && FForm->IsShown(); }

    void Execute(const std::string& station, TMemIniFile* myIniFile);
    void Show();
    void Hide();
    void Close();
    TFormBoolDisplay* Form() const { return FForm.get(); }

private:
    wxWindow* FOwner;
    wxWeakRef<TFormBoolDisplay> FForm;
    bool FCloneTables = false;
    bool FPaused = true;
    bool FConnected = false;
};

}  // namespace quorvel
