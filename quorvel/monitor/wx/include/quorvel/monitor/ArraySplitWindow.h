// The "Split Arrays" window (TFormSplit) over the array-split engine: the
// input file, the output naming, the list of existing files a split may
// replace and, during and after a split, of the files it writes.
//
// The main window's Split command calls ShowArraySplit (or keeps a
// TFormSplit and shows it modally).
#pragma once

#include "quorvel/monitor/ArraySplit.h"
#include "quorvel/ui/QelForms.h"

#include <wx/activityindicator.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvel {

class TFormSplit : public TQelForm {
public:
    static constexpr int kHelpContext = 500;

    explicit TFormSplit(wxWindow* owner);

    wxTextCtrl* InputEdit = nullptr;
    wxButton* BrowseButton = nullptr;
    wxRadioButton* AddIdRadio = nullptr;
    wxRadioButton* ReplaceExtRadio = nullptr;
    wxChoice* ExtensionList = nullptr;
    wxStaticText* PatternLabel = nullptr;
    wxStaticText* ProgressLabel = nullptr;
    wxGauge* ProgressBar = nullptr;
    wxActivityIndicator* Scissors = nullptr;  // turns while a split runs
    wxListCtrl* FileList = nullptr;
    wxButton* SplitButton = nullptr;
    wxButton* CloseButton = nullptr;
    wxButton* CancelButton = nullptr;
    wxButton* HelpButton = nullptr;
    wxWindow* SplitGroup = nullptr;

    bool AbortRequested = false;
    bool Splitting = false;

    // Replaceable for tests: the message box, the input chooser (false when
    // the user cancels), the splitter's clock, and a look at every pump.
    std::function<int(const std::string& text, const std::string& caption, unsigned flags)> MessageBox;
    std::function<bool(std::string& path)> ChooseInputFile;
    std::function<std::uint32_t()> SplitClock;
    std::function<void()> OnSplitPump;

    TSplitNameMode NameMode() const;
    std::string Extension() const;
    // The pattern with "###", the list of similar files, the progress area.
    void RefreshOutputPattern();
    // Takes a chosen file as input (the checks of the "..." button).
    void ChooseInput(const std::string& path);
    void SplitClick();
    void CancelClick();
    // The list's entries as tab-separated texts, in order.
    std::vector<std::string> ListTexts() const;

private:
    void ShowEntries(const std::vector<std::string>& entries);
    void EndSplit();

    std::vector<std::string> FEntries;
};

// Shows the window modally; the modal result.
int ShowArraySplit(wxWindow* owner);

}  // namespace quorvel
