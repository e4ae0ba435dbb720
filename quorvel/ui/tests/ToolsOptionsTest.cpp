// Languages, the feedback address and the calibration wizard's arguments.
#include "quorvel/ui/ToolsOptions.h"

#include <gtest/gtest.h>

namespace {

using namespace quorvel;

struct LanguageSetup : ::testing::Test {
    TStringLoader* loader = TStringLoader::Create();
    void SetUp() override { loader->setLanguageDir(QEL_CLIENT_STRINGS_DIR); }
    void TearDown() override { TStringLoader::Free(); }
};

TEST_F(LanguageSetup, MenuItemsSwitchTextsAndABrokenLanguageIsReported) {
    // The test strings belong to product version 1.0.
    TLanguageMenu menu = SetupStringLoader(*loader, "Quorvel", "1.0", 1031);
    EXPECT_TRUE(menu.viewMenuVisible);
    EXPECT_EQ(menu.items, (std::vector<std::string>{"English", "French (France)", "German (Germany)"}));
    EXPECT_EQ(menu.checked, "German (Germany)");
    EXPECT_EQ(GetTranslatedString("STR_Hello", "Units", "Hello"), "Hallo");
    EXPECT_EQ(ChangeLanguage(*loader, "French (France)"), "");
    EXPECT_EQ(GetTranslatedString("frmDemo.Caption", "frmDemo", "Demo"), "Démonstration");
    EXPECT_EQ(ChangeLanguage(*loader, "Klingon"), "Unable to Load Language Files");
}

TEST_F(LanguageSetup, OnlyOneLanguageHidesTheViewMenu) {
    TLanguageMenu menu = SetupStringLoader(*loader, "NoSuchProduct", "4.5", 0);
    EXPECT_FALSE(menu.viewMenuVisible);
}

TEST(FeedbackAndWizard, QueryValuesAreEncodedAndWizardValuesStayWhole) {
    EXPECT_EQ(FeedbackUrl("https://example.com", "Quorvel", "4.5"),
              "https://example.com/product-feedback?product=Quorvel&version=4.5");
    EXPECT_EQ(FeedbackUrl("https://example.com/", "A&B Tool", "1 \"x\""),
              "https://example.com/product-feedback?product=A%26B%20Tool&version=1%20%22x%22");
    const auto args = CalibrationWizardArgs("localhost", "Weir \" -evil", "me", "p w", 6789);
    EXPECT_EQ(args, (std::vector<std::string>{"host=localhost", "stn=Weir \" -evil", "user=me", "pass=p w", "port=6789"}));
}

}  // namespace
