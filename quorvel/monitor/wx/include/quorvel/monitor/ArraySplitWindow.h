// The "Split Arrays" window (TFormSplit) over the array-split engine: the
// input file, the output naming, the list of existing files a split may
// replace and, during and after a split, of the files it writes.
//
// The main window's Split command calls ShowArraySplit (or keeps a
// TFormSplit and shows it modally).
#pragma once

#include "quorvel/monitor/ArraySplit.h"
#include "quorvel/frame/QelForms.h"

#include <wx/activityindicator.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/headerctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// The list of similar and written files: a header of four sections (the
// mark, "Array", "Filename", "Status") over owner-drawn rows that take no
// input. A row's tab-separated columns stand at the left edge of their
// sections; a heading (a row of one column) is drawn in italics; the mark
// in bold italics: "!" red as " !", "*" green as " *", "x" blank.
class TSplitFileList : public wxPanel {
public:
    TSplitFileList(wxWindow* parent, const wxString& name);

    void SetEntries(const std::vector<std::string>& entries);
    long GetItemCount() const { return long(FEntries.size()); }
    // A row's column text as the list holds it (empty beyond its columns).
    std::string GetItemText(long row, int column) const;
    wxString ColumnTitle(int column) const { return FTitles[std::size_t(column)]; }
    void SetColumnTitles(const wxString& array, const wxString& filename, const wxString& status);
    // The left edge of a header section.
    int SectionLeft(int column) const;

    wxHeaderCtrlSimple* Header = nullptr;
    wxWindow* Rows = nullptr;

private:
    class TRows;
    void RebuildHeader();

    std::vector<std::string> FEntries;
    std::array<int, 4> FWidths{25, 50, 140, 102};
    std::array<wxString, 4> FTitles{"", "Array", "Filename", "Status"};
};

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
    TSplitFileList* FileList = nullptr;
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
    // The list's section titles, looked up afresh (at every show).
    void SetListTitles();

    std::vector<std::string> FEntries;
};

// Shows the window modally; the modal result.
int ShowArraySplit(wxWindow* owner);

}  // namespace quorvel
