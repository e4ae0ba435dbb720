// "Add Selection": the non-modal window in which the user picks a table of
// the current logger and some of its fields for the Monitor tab or the
// ports-and-flags window (TFormAddSelection), and the component that owns
// it (TAddDialog). A selection is handed over by "&Paste", by dragging
// fields from the lists onto a drop target (ListDrag below), or through the
// input-location dialog. The window is a thin view over TAddSelectionModel,
// which owns the clients on the dialog's server connection.
#pragma once

#include "quorvel/monitor/AddSelectionModel.h"

#include "quorvel/frame/QelForms.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/splitter.h>
#include <wx/weakref.h>

#include <functional>
#include <string>

namespace quorvel {

class TFormInLocsSelection;

// Drags of list-box items onto other windows of the program: a list made a
// drag source starts a drag when the mouse moves with the left button held;
// the release over a window registered as a drop target (or one of its
// children) calls that target with the point in its own coordinates.
namespace ListDrag {
using TDropHandler = std::function<void(const wxPoint& clientPoint)>;
void SetDropTarget(wxWindow* target, TDropHandler onDrop);
void MakeDragSource(wxListBox* list);
// Drops at a screen point; false when no drop target is there.
bool DropAt(const wxPoint& screenPoint);
}  // namespace ListDrag

// sender, table, field names one per line
using TSelectionEvent = std::function<void(void* Sender, const std::string& table, const std::string& fields)>;

class TFormAddSelection : public TQelForm, public iAddSelectionView {
public:
    TFormAddSelection(wxWindow* owner, TServerConnection* connection);
    ~TFormAddSelection() override;

    TSelectionEvent OnSelection;
    std::function<void(void* Sender)> OnClosing;

    // Hands the current selection over (a drop onto a target).
    void AcceptDrop();
    // A click in the table list: the table becomes current, its fields listed.
    void TableClick();
    void PasteClick();
    void InLocsClick();

    // The window's logic: its clients, the logger (StnType, Options), the
    // current table and the fields.
    TAddSelectionModel Model;
    wxListBox* TableList;
    wxListBox* FieldList;
    wxSplitterWindow* Splitter;
    wxCheckBox* cbStayOnTop;
    wxCheckBox* cbAlphabetical;
    wxButton* BtnInLocs;
    wxButton* BtnPaste;
    wxButton* BtnClose;

    // ---- iAddSelectionView ------------------------------------------------------------
    bool WindowShown() const override { return IsShown(); }
    void ShowTables(const std::vector<std::string>& tables, bool inLocs) override;
    bool SelectTable(const std::string& table) override;
    bool RemoveTable(const std::string& table) override;
    void ShowFields(const std::vector<std::string>& fields) override;

private:
    void HandOver(bool afterPaste);

    TFormInLocsSelection* FInLocs = nullptr;
};

class TAddDialog {
public:
    explicit TAddDialog(wxWindow* owner);
    ~TAddDialog();
    TAddDialog(const TAddDialog&) = delete;
    TAddDialog& operator=(const TAddDialog&) = delete;

    TServerConnection* ServerConnection = nullptr;
    TSelectionEvent OnSelection;

    bool ShowFileMark() const { return FOptions.ShowFileMark; }
    bool ShowRecordNum() const { return FOptions.ShowRecordNum; }
    bool ShowTimeStamp() const { return FOptions.ShowTimeStamp; }
    bool BoolsOnly() const { return FOptions.BoolsOnly; }
    void SetShowFileMark(bool on);
    void SetShowRecordNum(bool on);
    void SetShowTimeStamp(bool on);
    void SetBoolsOnly(bool on);
    const std::string& currStation() const { return FCurrStation; }
    // Setting it hides a visible window.
    void SetCurrStation(const std::string& station);

    void Execute(const std::string& currStn, TOvsDevType currType, wxWindow* OwnerWindow);
    void Show();
    void Hide();
    void Close();
    void AcceptDrop();
    // The window while it exists.
    TFormAddSelection* Form() const { return FForm.get(); }

private:
    wxWindow* FOwner;
    wxWeakRef<TFormAddSelection> FForm;
    TSelectionOptions FOptions;
    std::string FCurrStation;
};

}  // namespace quorvel
