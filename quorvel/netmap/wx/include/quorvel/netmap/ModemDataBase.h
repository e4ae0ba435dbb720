// The modem-database window: the server's modems in a coloured list
// (blue: custom, black: built in), their reset and initialisation strings,
// new / delete / save / cancel for custom entries, and the pick of a modem.
#pragma once

#include "quorvel/netmap/ModemDataBaseModel.h"
#include "quorvel/frame/QelForms.h"

#include <wx/vlbox.h>

#include <functional>
#include <string>
#include <vector>

class wxButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

namespace quorvel {

class TServerConnection;

// The owner-drawn list: a custom entry's name is blue (yellow when
// selected), a built-in one's the window text (white when selected).
class TModemListBox : public wxVListBox {
public:
    TModemListBox(wxWindow* parent, const wxString& name);
    using Item = TModemRow;
    void SetItems(std::vector<Item> items);
    const std::vector<Item>& Items() const { return FItems; }
    wxColour ItemColour(std::size_t n, bool selected) const;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

private:
    std::vector<Item> FItems;
};

class TFormModemDataBase : public TQelForm, private iModemDataBaseView {
public:
    static constexpr int kHelpContext = 2130;
    explicit TFormModemDataBase(wxWindow* owner = nullptr);

    // Connects the database and shows the window modally; the result is
    // wxID_OK when closed with OK.
    int Execute(TServerConnection* conn, const std::string& modem);
    // Everything Execute does but the modal show (tests show it themselves).
    void Start(TServerConnection* conn, const std::string& modem);

    // The questions the window asks; tests answer them.
    std::function<bool(const std::string& text, const std::string& caption)> AskYesNo;
    std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)> AskName;
    std::function<void(const std::string& text)> ShowMessage;

    // The window's logic: the modem settings, the entry's edit state, the
    // buttons' rule and the picked modem (editing, CloseOnUpdate,
    // currentModem).
    TModemDataBaseModel Model{*this};
    TModemListBox* lbModems;
    wxButton *BtnNew, *BtnDelete, *BtnSave, *BtnCancel, *BtnOK, *BtnHelp;
    wxStaticBox* gbSettings;
    wxStaticText *LblModem, *LblReset, *LblInit, *LblBlack, *LblBlue;
    wxTextCtrl *editModemName, *EditReset, *EditInit;

    int Result = wxID_NONE;   // how the window was closed

    void lbModemsClick() { Model.Select(); }
    void BtnNewClick() { Model.New(); }
    void BtnDeleteClick() { Model.Delete(); }
    void BtnSaveClick() { Model.Save(); }
    void BtnCancelClick() { Model.CancelEdits(); }
    void BtnOKClick() { Model.Ok(); }
    void BtnHelpClick();
    void ModemChange() { Model.Edited(); }
    void EditButtonClick() { ModemChange(); }
    void UpdateButtons() { Model.UpdateButtons(); }

private:
    void Finish(int result);
    // iModemDataBaseView
    void ShowModems(const std::vector<TModemRow>& rows, int selected) override;
    int SelectedRow() const override;
    void ShowEntry(const std::string& name, const std::string& reset, const std::string& init) override;
    std::string EditedName() const override;
    std::string EditedReset() const override;
    std::string EditedInit() const override;
    void ShowButtons(const TModemButtons& buttons) override;
    bool Ask(const std::string& text, const std::string& caption) override { return AskYesNo(text, caption); }
    bool AskNewName(const std::string& caption, const std::string& prompt, std::string& value) override {
        return AskName(caption, prompt, value);
    }
    void Say(const std::string& text) override { ShowMessage(text); }
    void CloseOk() override { Finish(wxID_OK); }
};

class TModemDataBaseDialog {
public:
    // Shows the window modally; CurrentModem becomes the picked name.
    int Execute(TServerConnection* ServerConnection, std::string& CurrentModem, wxWindow* owner = nullptr);
};

}  // namespace quorvel
