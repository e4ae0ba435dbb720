// The value view window under Xvfb: read-only use, live updates while the
// user edits, Apply, and the size rule.
#include "quorvel/monitor/ViewValueDialog.h"

#include "WxTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace quorvel;

TEST(ViewValueWindow, ReadOnlyEditingApplyAndClose) {
    TViewValueDialog dlg;
    dlg.SetDataValue("ignored");  // before any Execute: nothing
    EXPECT_EQ(dlg.Window(), nullptr);
    std::vector<std::string> applied;
    int closed = 0;
    dlg.OnValueSet = [&](void*, const std::string& t, const std::string& f, const std::string& v) {
        applied.push_back(t + "." + f + "=" + v);
    };
    dlg.OnClosed = [&](void*) { ++closed; };

    dlg.Execute("Public", "Label(1)", "North", nullptr, true);
    TFormViewValue* w = dlg.Window();
    ASSERT_TRUE(w);
    test::Pump();
    EXPECT_EQ(w->GetTitle(), "View the Current Value");
    EXPECT_FALSE(w->HasFlag(wxRESIZE_BORDER));  // a dialog frame: the user does not resize it
    EXPECT_EQ(w->gbSelection->GetLabel(), "Public.Label(1)");
    test::KeyDown(w->Memo, 'X');
    EXPECT_FALSE(w->BtnApply->IsEnabled());
    EXPECT_FALSE(w->Memo->IsEditable());
    w->SetClientSize(wxSize(50, 40));
    dlg.Execute("Public", "Label(1)", "North", nullptr, true);
    EXPECT_GE(w->GetClientSize().x, w->gbSelection->GetBestSize().x + 20);
    w->SetClientSize(wxSize(573, 245));

    // Editable: a value arriving after a key press keeps what the user typed.
    dlg.Execute("Public", "Label(1)", "North", nullptr, false);
    test::Pump();
    EXPECT_EQ(w->GetTitle(), "View/Modify the Current Value");
    test::KeyDown(w->Memo, 'S');
    w->Memo->ChangeValue("South");
    dlg.SetDataValue("North again");
    EXPECT_EQ(w->Memo->GetValue(), "South");
    EXPECT_TRUE(w->BtnApply->IsEnabled());
    test::Pump();
    EXPECT_TRUE(test::Screenshot(w, "ViewValue"));
    test::Click(w->BtnApply);
    test::Pump();
    EXPECT_EQ(applied, (std::vector<std::string>{"Public.Label(1)=South"}));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(dlg.Window(), nullptr);
    dlg.SetDataValue("after close");  // nothing
}

// Any mouse button pressed on the memo starts editing: a right press opens
// the paste menu and a middle press pastes the X selection, so a later live
// value must not replace what the user put there.
TEST(ViewValueWindow, AnyMouseButtonStartsEditing) {
    for (const wxEventType type :
         {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_AUX1_DOWN, wxEVT_AUX2_DOWN}) {
        SCOPED_TRACE(type);
        TViewValueDialog dlg;
        dlg.Execute("Public", "Label(1)", "North", nullptr, false);
        TFormViewValue* w = dlg.Window();
        ASSERT_TRUE(w);
        test::Pump();
        EXPECT_FALSE(w->BtnApply->IsEnabled());
        wxMouseEvent press(type);
        press.SetEventObject(w->Memo);
        press.SetId(w->Memo->GetId());
        w->Memo->GetEventHandler()->ProcessEvent(press);
        w->Memo->ChangeValue("Pasted");
        dlg.SetDataValue("North again");
        EXPECT_EQ(w->Memo->GetValue(), "Pasted");
        EXPECT_TRUE(w->BtnApply->IsEnabled());
        dlg.Close();
        test::Pump();
    }
}

}  // namespace
