// The connection summary in a real wxRichTextCtrl: headings bold in size
// 10, text in size 8, an unchanged summary leaves the control alone.
#include "WxTestSupport.h"

#include "quorvel/netmap/RichTextSummary.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/richtext/richtextctrl.h>

using namespace quorvel;

TEST(RichTextSummaryWindow, SummaryWithHeadings) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Connection Summary", wxDefaultPosition, wxSize(480, 360));
    auto* ctrl = new wxRichTextCtrl(frame, wxID_ANY);
    frame->Show();
    test::Pump();

    TSummaryDocument doc;
    TNetMapSummary::AddHeading(doc, "Datalogger Information");
    TNetMapSummary::AddText(doc, "Datalogger Name: Riverside");
    TNetMapSummary::AddText(doc, "");
    TNetMapSummary::AddHeading(doc, "Direct Connect Connection");
    TNetMapSummary::AddMidHeading(doc, "Windows dialing properties will be used.");
    TNetMapSummary::AddText(doc, "COM Port: COM3");
    TRichTextSummaryTarget target(ctrl);
    TNetMapSummary::UpdateRichEditSummary(target, doc);
    test::Pump();

    EXPECT_EQ(target.PlainText(), SummaryPlainText(doc));
    wxRichTextAttr heading, text;
    ASSERT_TRUE(ctrl->GetStyle(2, heading));
    EXPECT_EQ(heading.GetFontSize(), 10);
    EXPECT_EQ(heading.GetFontWeight(), wxFONTWEIGHT_BOLD);
    const long textAt = ctrl->GetValue().Find("Datalogger Name") + 2;
    ASSERT_TRUE(ctrl->GetStyle(textAt, text));
    EXPECT_EQ(text.GetFontSize(), 8);
    EXPECT_NE(text.GetFontWeight(), wxFONTWEIGHT_BOLD);

    // The user's caret and content stay when nothing changed.
    ctrl->SetInsertionPoint(5);
    TNetMapSummary::UpdateRichEditSummary(target, doc);
    EXPECT_EQ(ctrl->GetInsertionPoint(), 5);
    EXPECT_TRUE(test::Screenshot(frame, "connection_summary"));
    frame->Destroy();
    test::Pump();
}
