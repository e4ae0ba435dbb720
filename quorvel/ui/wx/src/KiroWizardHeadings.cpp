// The setup wizard's progress box: the headings of the sections, spread
// over the box, the current one bold with the arrow beside it; in edit mode
// a click on a heading jumps to its section.
#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/KiroWizardPage.h"

#include "quorvel/frame/QelWxHelpers.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace quorvel {

using kiro_wizard_view::U;

void TFormKiroWizard::BuildProgressHeadings(wxWindow* progress) {
    {
        // The arrow beside the current heading: a filled triangle pointing right.
        wxBitmap arrow(12, 12, 24);
        {
            wxMemoryDC dc(arrow);
            dc.SetBackground(wxBrush(progress->GetBackgroundColour()));
            dc.Clear();
            dc.SetPen(wxPen(wxColour(0, 0, 128)));
            dc.SetBrush(wxBrush(wxColour(0, 0, 128)));
            const wxPoint tip[] = {wxPoint(2, 1), wxPoint(10, 6), wxPoint(2, 11)};
            dc.DrawPolygon(3, tip);
        }
        ArrowImage = new wxStaticBitmap(progress, wxID_ANY, arrow);
        ArrowImage->SetName("ArrowImage");
    }
    for (const TWizardHeading& h : WizardHeadings(true)) {
        auto* l =
            new wxStaticText(progress, wxID_ANY, W(h.Text), wxDefaultPosition, wxSize(166, 20), wxST_NO_AUTORESIZE);
        l->SetName(W(h.Text));
        const int tag = h.Tag;
        l->Bind(wxEVT_ENTER_WINDOW, [this, l, tag](wxMouseEvent& e) {
            e.Skip();
            const auto listed = WizardHeadings(IncludeSchedColl);
            const int current = CurrentHeading(listed, Nav.ActivePage());
            if (MapEdit.Task != TComPathTask::cpChange || (current >= 0 && listed[std::size_t(current)].Tag == tag))
                return;
            wxFont font = GetFont();
            font.MakeBold().MakeUnderlined();
            l->SetFont(font);
            l->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
            l->SetCursor(wxCursor(wxCURSOR_HAND));
            l->Refresh();
        });
        l->Bind(wxEVT_LEAVE_WINDOW, [this, l](wxMouseEvent& e) {
            e.Skip();
            // Back to the theme's own text colour, as the other headings.
            l->SetForegroundColour(wxNullColour);
            l->SetCursor(wxNullCursor);
            RedrawHeadings();
        });
        l->Bind(wxEVT_LEFT_DOWN, [this, tag](wxMouseEvent&) {
            if (MapEdit.Task == TComPathTask::cpChange) HeadingClick(tag);
        });
        Headings.push_back(l);
    }
}

void TFormKiroWizard::BuildHeadings() {
    const auto listed = WizardHeadings(IncludeSchedColl);
    const int height = Headings.empty() ? 0 : Headings[0]->GetParent()->GetClientSize().y;
    int i = 0;
    for (wxStaticText* l : Headings) {
        bool shown = false;
        for (const TWizardHeading& h : listed) shown |= U(l->GetLabel()) == h.Text;
        l->Show(shown);
        if (!shown) continue;
        l->Move(17, HeadingTop(i++, int(listed.size()), height));
        l->SetToolTip(MapEdit.Task == TComPathTask::cpChange ? W(listed[std::size_t(i - 1)].Hint) : wxString());
    }
}

std::vector<std::string> TFormKiroWizard::HeadingTexts() const {
    std::vector<std::string> out;
    for (wxStaticText* l : Headings)
        if (l->IsShown()) out.push_back(U(l->GetLabel()));
    return out;
}

void TFormKiroWizard::RedrawHeadings() {
    // Not while the window is hidden: GTK kept a heading that was made bold
    // before the first show bold after its font went back to normal. The
    // show draws them (FormShown).
    if (!IsShown()) return;
    const auto listed = WizardHeadings(IncludeSchedColl);
    const int current = CurrentHeading(listed, Nav.ActivePage());
    bool arrowShown = false;
    for (wxStaticText* l : Headings) {
        wxFont font = GetFont();
        const bool isCurrent = current >= 0 && U(l->GetLabel()) == listed[std::size_t(current)].Text;
        if (isCurrent) font.MakeBold();
        l->SetFont(font);
        l->Refresh();
        if (isCurrent && l->IsShown()) {
            const wxPoint at = l->GetPosition();
            const int textHeight = l->GetBestSize().y;
            ArrowImage->Move(2, at.y + (textHeight - ArrowImage->GetSize().y) / 2);
            arrowShown = true;
        }
    }
    ArrowImage->Show(arrowShown);
}

}  // namespace quorvel
