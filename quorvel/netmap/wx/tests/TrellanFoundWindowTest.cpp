// The Trellan address window under Xvfb: filled from a found-address text,
// "Apply Address" sets ApplyClicked and closes, "Do Not Apply Address"
// closes without it, and showing the window again clears it.
#include "WxTestSupport.h"

#include "quorvel/netmap/TrellanFound.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>

using namespace quorvel;

TEST(TrellanFoundWindow, ApplyOrNot) {
    auto* form = new TFormTrellanFound();
    form->SetAddresses("10, 2, 3");
    form->Show();
    test::Pump();
    EXPECT_EQ(form->GetTitle(), "Communication Failed");
    ASSERT_EQ(form->cbTrellan->GetCount(), 3u);
    form->cbTrellan->SetSelection(1);
    test::Screenshot(form, "trellan_found");
    test::Click(form->BtnApply);
    EXPECT_TRUE(form->ApplyClicked);
    EXPECT_FALSE(form->IsShown());
    EXPECT_EQ(form->ChosenAddress(), "2");

    form->Show();   // a new show clears the choice of the last one
    test::Pump();
    EXPECT_FALSE(form->ApplyClicked);
    test::Click(form->Button1);
    EXPECT_FALSE(form->ApplyClicked);
    EXPECT_FALSE(form->IsShown());
    form->SetAddresses("");
    EXPECT_EQ(form->cbTrellan->GetCount(), 0u);
    delete form;
}
