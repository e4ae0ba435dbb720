// English texts collected from a form description and a source file.
#include "quorvel/client/StringLoader.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

std::vector<std::string> dump(const TGroupList& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups.groups())
        for (const auto& s : g->strings)
            out.push_back(g->name + "|" + s->ID + "|" + s->EngText + (s->Context.empty() ? "" : "|" + s->Context));
    return out;
}

}  // namespace

TEST(StringExtract, FormDescription) {
    TGroupList groups;
    std::string group;
    ASSERT_TRUE(TStringLoader::readDFMStrings("tests/extract/Demo.dfm", group, groups));
    EXPECT_EQ(group, "frmDemo");
    EXPECT_EQ(dump(groups), (std::vector<std::string>{
                                "frmDemo|frmDemo.Caption|Demo",
                                "frmDemo|btnOK.Caption|O'K",
                                "frmDemo|btnOK.Hint|Accept the changes",
                                "frmDemo|lstItems.Strings.Text|One\r\nTwo more\r\nThree",
                                "frmDemo|lvTables.Columns.Captions|Table\r\nRecords",
                                "frmDemo|lblCode.Caption|Line\r\nbreak",
                            }));
    EXPECT_FALSE(TStringLoader::readDFMStrings("tests/extract/none.dfm", group, groups));
}

TEST(StringExtract, ResourceStrings) {
    TGroupList groups;
    ASSERT_TRUE(TStringLoader::readPasStrings("tests/extract/Messages.pas", groups));
    EXPECT_EQ(dump(groups), (std::vector<std::string>{
                                "Messages|STR_One|One|the first",
                                "Messages|STR_Split|Part one, part two, part three|\r\nmiddle",
                                "Messages|STR_Quote|It's; here",
                            }));
    EXPECT_FALSE(TStringLoader::readPasStrings("tests/extract/none.pas", groups));

    // A line without a quote (here "implementation") ends the section.
    TGroupList ends;
    ASSERT_TRUE(TStringLoader::readPasStrings("tests/extract/Ends.pas", ends));
    EXPECT_EQ(dump(ends), (std::vector<std::string>{"Ends|STR_A|A"}));
}

TEST(StringExtract, Expressions) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"'a''b'", "a'b"},
        {"'x' + #13#10 + 'y'", "x\r\ny"},
        {"#39'q'#39", "'q'"},
        {"#196", "\xC3\x84"},
        // Above U+FFFF: one code, or the two codes of its surrogate pair.
        {"#128512", "\xF0\x9F\x98\x80"},
        {"#55357#56832'!'", "\xF0\x9F\x98\x80!"},
        {"'a' + #55357 + #56832", "a\xF0\x9F\x98\x80"},
        // A surrogate without its partner is no character.
        {"#55357'x'", "\xEF\xBF\xBDx"},
        {"'unterminated", "unterminated"},
        {"", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(TStringLoader::parseStringExpression(row.in), row.out) << row.in;
}
