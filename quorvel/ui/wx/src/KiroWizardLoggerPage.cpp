#include "quorvel/ui/KiroWizardLoggerPage.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/vlbox.h>

namespace quorvel {

namespace kiro_wizard_view {

// The logger-type list: a raised box per type with its picture on top and
// the type name below, the selection filled light blue.
class TLoggerTypeList final : public wxVListBox {
public:
    TLoggerTypeList(wxWindow* parent, const std::vector<TLoggerTypeItem>& items)
        : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxSize(150, 300)), FItems(items) {}
    void Refill() {
        SetItemCount(FItems.size());
        Refresh();
    }

private:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override {
        const TLoggerTypeItem& item = FItems[n];
        const wxRect box = wxRect(rect).Deflate(2);
        dc.SetPen(wxPen(wxColour(128, 128, 128)));
        dc.SetBrush(IsSelected(n) ? wxBrush(wxColour(206, 211, 255)) : *wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(box);
        const wxBitmap picture = LoggerPicture(getImageIndex(item.Type));
        if (picture.IsOk()) dc.DrawBitmap(picture, box.x + (box.width - picture.GetWidth()) / 2, box.y + 1, true);
        dc.SetTextForeground(GetForegroundColour());
        const wxSize text = dc.GetTextExtent(W(item.Text));
        dc.DrawText(W(item.Text), box.x + (box.width - text.x) / 2, box.GetBottom() - text.y - 1);
    }
    void OnDrawBackground(wxDC&, const wxRect&, size_t) const override {}
    wxCoord OnMeasureItem(size_t) const override { return 68; }
    const std::vector<TLoggerTypeItem>& FItems;
};

}  // namespace kiro_wizard_view

using kiro_wizard_view::Label;
using kiro_wizard_view::TLoggerTypeList;
using kiro_wizard_view::U;

wxBitmap LoggerPicture(int index) {
    // An enclosure with a front panel, a terminal strip and a model-coloured
    // band; every picture differs by its colour and its terminal count. A
    // logger type the picture table does not name (index -1) gets the plain
    // grey one, so no type is listed without a picture.
    const bool generic = index < 0 || index >= kLoggerPictureCount;
    static const unsigned char kGeneric[3] = {150, 150, 150};
    static const unsigned char kTones[kLoggerPictureCount][3] = {
        {70, 110, 160},  {60, 140, 90},  {150, 90, 60},   {120, 120, 120}, {90, 70, 140},  {40, 130, 140},
        {170, 140, 40},  {140, 60, 100}, {50, 90, 60},    {30, 80, 150},   {160, 70, 40},  {80, 80, 40},
        {100, 100, 170}, {20, 120, 100}, {180, 100, 120}, {60, 60, 60},    {120, 150, 60}, {40, 60, 110}};
    wxBitmap bmp(44, 44, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const unsigned char* rgb = generic ? kGeneric : kTones[index];
    const wxColour tone(rgb[0], rgb[1], rgb[2]);
    dc.SetPen(wxPen(wxColour(60, 60, 60)));
    dc.SetBrush(wxBrush(wxColour(225, 225, 220)));
    dc.DrawRoundedRectangle(4, 6, 36, 32, 3);
    dc.SetBrush(wxBrush(tone));
    dc.DrawRectangle(4, 6, 36, 9);
    dc.SetBrush(*wxBLACK_BRUSH);
    const int terminals = generic ? 4 : 3 + index % 6;
    for (int i = 0; i < terminals; ++i) dc.DrawRectangle(7 + i * 30 / terminals, 31, 3, 4);
    dc.SetBrush(wxBrush(wxColour(30, 30, 30)));
    dc.DrawRectangle(10, 18, 16, 8);
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

TWizardLoggerPage::TWizardLoggerPage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "Datalogger Type and Name") {
    wxSizer* s = Box();
    Label(this, s, "Select the datalogger type and enter a name for your datalogger.");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    lbLgrType = new TLoggerTypeList(this, FLoggerTypes);
    lbLgrType->SetName("lbLgrType");
    row->Add(lbLgrType, 0, wxALL, 4);
    EditStationName = new wxTextCtrl(this, wxID_ANY);
    EditStationName->SetName("EditStationName");
    EditStationName->SetToolTip("Enter a Datalogger Name");
    row->Add(EditStationName, 1, wxALL, 4);
    s->Add(row, 1, wxEXPAND);
    lbLgrType->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
        const int n = e.GetSelection();
        if (n >= 0 && std::size_t(n) < FLoggerTypes.size()) Wizard.SetLgrType(FLoggerTypes[std::size_t(n)].Type);
    });
    // A key the name keeps marks the name as the user's own; a name that
    // came another way (pasted with the mouse) is still replaced by the
    // proposed name of the next type chosen.
    EditStationName->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
        if (NameKeyDiscarded(char32_t(e.GetUnicodeKey()))) return;
        if (e.GetKeyCode() != WXK_TAB) StationNameEdited = true;
        e.Skip();
    });
    EditStationName->Bind(wxEVT_TEXT,
                          [this](wxCommandEvent&) { Wizard.SetTitle(W(WizardCaption(Wizard.FLgrType, Name()))); });
    wizard.lbLgrType = lbLgrType;
    wizard.EditStationName = EditStationName;
}

void TWizardLoggerPage::Enter() { EditStationName->SetFocus(); }

void TWizardLoggerPage::AddInputs(TPageInputs& in) const { in.StationName = Name(); }

void TWizardLoggerPage::RebuildTypes() {
    const TDeviceRelationMap* relations = Wizard.FMap.DeviceRelationMap();
    // Only the bits to turn on are set: the set starts empty.
    TOvsDevTypeSet supported;
    if (relations)
        for (std::size_t c = 0; c < std::size_t(DevTypeCount); ++c)
            if (relations->SupportedDeviceTypes().test(c)) supported.set(c);
    FLoggerTypes = LoggerTypeList(supported, Wizard.UnSupportedLoggers);
    static_cast<TLoggerTypeList*>(lbLgrType)->Refill();
}

void TWizardLoggerPage::SelectType(TOvsDevType type) {
    int index = -1;
    for (std::size_t i = 0; i < FLoggerTypes.size(); ++i)
        if (FLoggerTypes[i].Type == type) index = int(i);
    lbLgrType->SetSelection(index);
}

void TWizardLoggerPage::SetTypeListEnabled(bool enabled, wxSystemColour enabledColour) {
    lbLgrType->Enable(enabled);
    lbLgrType->SetBackgroundColour(wxSystemSettings::GetColour(enabled ? enabledColour : wxSYS_COLOUR_INACTIVEBORDER));
    lbLgrType->Refresh();
}

std::string TWizardLoggerPage::Name() const { return U(EditStationName->GetValue()); }

void TWizardLoggerPage::FillName(const std::string& name) { SetTextQuiet(EditStationName, name); }

void TWizardLoggerPage::ClearName() {
    StationNameEdited = false;
    FillName("");
}

}  // namespace quorvel
