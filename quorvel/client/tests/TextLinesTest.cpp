#include "quorvel/client/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::text {
namespace {

using Lines = std::vector<std::string>;

TEST(TextLines, EveryLineBreakEndsALine) {
    struct Case {
        const char* text;
        Lines keep;
        Lines skip;
    };
    const Case cases[] = {
        {"", {}, {}},
        {"one", {"one"}, {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}, {"one", "two"}},
        {"one\ntwo", {"one", "two"}, {"one", "two"}},
        {"one\rtwo\r", {"one", "two"}, {"one", "two"}},
        {"one\r\n\r\nthree", {"one", "", "three"}, {"one", "three"}},
        {"\n\nÄrger\n", {"", "", "Ärger"}, {"Ärger"}},
        {"one\n\r\ntwo", {"one", "", "two"}, {"one", "two"}},  // LF then CR LF: two breaks
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_lines(c.text), c.keep) << c.text;
        EXPECT_EQ(split_lines(c.text, EmptyLines::Skip), c.skip) << c.text;
    }
}

}  // namespace
}  // namespace quorvel::text
