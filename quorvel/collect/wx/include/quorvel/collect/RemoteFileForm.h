// The "Select File" window over the server computer's folders (a thin view
// over TRemoteFileModel) and TRemoteFileDialog, the component that shows it
// modally and hands back the chosen names.
#pragma once

#include "quorvel/collect/RemoteFileDialog.h"
#include "quorvel/frame/QelForms.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class wxButton;
class wxChoice;
class wxComboBox;
class wxListCtrl;
class wxTextCtrl;

namespace quorvel {

enum class TRemoteViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TFormRemoteFileDialog : public TQelForm {
public:
    explicit TFormRemoteFileDialog(wxWindow* owner);
    ~TFormRemoteFileDialog() override;

    // Clones the server session and lists the folder of fileName's first line.
    void Init(TServerConnection& connection, const std::string& fileName, const std::string& filter,
              TRemoteViewStyle viewStyle, int filterIndex, bool multiSelect, const std::string& forcedExtension);
    void SetViewStyle(TRemoteViewStyle style);
    TRemoteViewStyle ViewStyle() const { return FViewStyle; }

    TRemoteFileModel Model;
    // The closing result: wxID_OK or wxID_CANCEL (wxID_NONE while open).
    int Result = wxID_NONE;
    // Tests answer the new-folder input box and see the messages here.
    std::function<std::optional<std::string>()> NewFolderHook;
    std::function<void(const std::string& text)> MessageHook;

    wxComboBox* cbLookIn = nullptr;
    wxButton *BtnDirUp = nullptr, *BtnDirNew = nullptr, *BtnView = nullptr;
    wxListCtrl* LvElements = nullptr;
    wxTextCtrl* EditFileName = nullptr;
    wxChoice* cbFilter = nullptr;
    wxButton *BtnOpen = nullptr, *BtnCancel = nullptr;

private:
    void ShowModel();
    void FillList();
    void Finish(int result);
    void NewFolderClick();
    void ViewMenu();

    TRemoteViewStyle FViewStyle = TRemoteViewStyle::vsReport;
    std::vector<std::string> FShownRows;
    bool FQuiet = false;
};

class TRemoteFileDialog {
public:
    explicit TRemoteFileDialog(wxWindow* owner = nullptr) : FOwner(owner) {}

    std::string FileName, Filter, ForcedExtension, FilesThatExist;
    int FilterIndex = 0;
    std::string Title, OKButtonCaption;   // translated defaults "Select File", "&Open"
    TRemoteViewStyle ViewStyle = TRemoteViewStyle::vsReport;
    bool MultiSelect = false;
    TServerConnection* ServerConnection = nullptr;
    // How the window is shown: modally unless set (tests drive it here).
    std::function<int(TFormRemoteFileDialog& window)> ShowWindow;

    // True when the user chose OK.
    bool execute();

private:
    wxWindow* FOwner;
};

}  // namespace quorvel
