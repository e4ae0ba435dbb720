// A wxRichTextCtrl as the target of a connection summary.
#pragma once

#include "quorvel/netmap/NetMapManipulator.h"

class wxRichTextCtrl;

namespace quorvel {

class TRichTextSummaryTarget : public iSummaryTarget {
public:
    explicit TRichTextSummaryTarget(wxRichTextCtrl* ctrl) : FCtrl(ctrl) {}
    std::string PlainText() const override;
    // Replaces the control's content by the paragraphs with their sizes,
    // weights and colours, and repaints it.
    void SetContent(const TSummaryDocument& doc) override;

private:
    wxRichTextCtrl* FCtrl;
};

}  // namespace quorvel
