#include "quorvel/netmap/RichTextSummary.h"

#include <wx/richtext/richtextctrl.h>

namespace quorvel {

std::string TRichTextSummaryTarget::PlainText() const { return FCtrl->GetValue().utf8_string(); }

void TRichTextSummaryTarget::SetContent(const TSummaryDocument& doc) {
    FCtrl->Freeze();
    FCtrl->Clear();
    for (std::size_t i = 0; i < doc.size(); ++i) {
        if (i) FCtrl->Newline();
        for (const TSummaryRun& run : doc[i]) {
            FCtrl->BeginFontSize(run.size);
            if (run.bold) FCtrl->BeginBold();
            FCtrl->BeginTextColour(wxColour((run.colour >> 16) & 0xFF, (run.colour >> 8) & 0xFF, run.colour & 0xFF));
            FCtrl->WriteText(wxString::FromUTF8(run.text));
            FCtrl->EndTextColour();
            if (run.bold) FCtrl->EndBold();
            FCtrl->EndFontSize();
        }
    }
    FCtrl->Thaw();
    FCtrl->Refresh();
}

}  // namespace quorvel
