// The window that shows one logger value in full, as multi-line text, and
// lets the user type a new one and apply it; the component creates it on
// demand and reports an applied value through OnValueSet. It writes
// nothing to the logger itself.
#pragma once

#include "quorvel/frame/QelForms.h"

#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

namespace quorvel {

class TViewValueDialog;

using TSetEvent =
    std::function<void(void* Sender, const std::string& table, const std::string& field, const std::string& Value)>;

class TFormViewValue : public TQelForm {
public:
    explicit TFormViewValue(wxWindow* owner);

    void SetTableName(const std::string& t);
    void SetFieldName(const std::string& f);
    const std::string& TableName() const { return FTableName; }
    const std::string& FieldName() const { return FFieldName; }
    // Stores the value; unless the user is editing, the memo shows it, all selected.
    void SetDataValue(const std::string& value);
    const std::string& DataValue() const { return FDataValue; }
    void SetReadOnly(bool on);
    bool Editing() const { return editing; }
    // Shows the window as the component opens it (non-modal).
    void ShowValue();

    wxStaticBox* gbSelection;
    wxTextCtrl* Memo;
    wxButton* BtnApply;
    wxButton* BtnCancel;
    TViewValueDialog* myOwner = nullptr;
    std::function<void(void* Sender)> OnClosing;

private:
    void UpdateCaption();
    void StartEditing();
    void ClearAndClose();

    std::string FTableName, FFieldName, FDataValue;
    bool editing = false;
};

class TViewValueDialog {
public:
    explicit TViewValueDialog(wxWindow* owner = nullptr) : FOwner(owner) {}
    ~TViewValueDialog();
    TViewValueDialog(const TViewValueDialog&) = delete;
    TViewValueDialog& operator=(const TViewValueDialog&) = delete;

    void Execute(const std::string& table, const std::string& field, const std::string& value, wxWindow* OwnerWindow,
                 bool readOnly);
    void SetDataValue(const std::string& value);
    void Show();
    void Hide();
    void Close();
    void OnUserClosed(void* sender);
    TFormViewValue* Window() const { return FForm; }

    TSetEvent OnValueSet;
    std::function<void(void* Sender)> OnClosed;

private:
    wxWindow* FOwner;
    TFormViewValue* FForm = nullptr;
};

}  // namespace quorvel
