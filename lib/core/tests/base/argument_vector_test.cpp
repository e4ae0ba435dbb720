// The argument vector re-joined for the command-line parser, with both
// programs' grouping rules, and the password scrubbed from it.
#include "qel/core/argument_vector.h"

#include "qel/core/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Writable copies of the items, as main() receives them.
struct Arguments {
  explicit Arguments(std::vector<std::string> items) : items(std::move(items)) {
    for (auto& item : this->items) argv.push_back(item.data());
  }
  int argc() const { return int(argv.size()); }
  std::vector<std::string> items;
  std::vector<char*> argv;
};

constexpr Qel::ArgumentGrouping kBlanksKeepingGroups{.quotes = false, .keep_grouped = true};

TEST(JoinArguments, GroupsTheItemsThatHoldBlanks) {
  struct Case {
    const char* what;
    Qel::ArgumentGrouping grouping;
    std::vector<std::string> items;
    const char* line;
  };
  const Case cases[] = {
      {"blanks only, a value grouped by the user kept",
       kBlanksKeepingGroups,
       {"/usr/bin/setwright", "--station=Weir 3", "--user-name={a b}", "--password=top secret", "plain word",
        "--server-port=7000"},
       "/usr/bin/setwright --station=\"Weir 3\" --user-name={a b} --password=\"top secret\" \"plain word\" "
       "--server-port=7000"},
      {"blanks only: a quote without a blank is left alone",
       kBlanksKeepingGroups,
       {"p", "--name=a\"b"},
       "p --name=a\"b"},
      {"blanks only: a value with a quote and a blank goes in braces",
       kBlanksKeepingGroups,
       {"p", "--name=say \"hi\""},
       "p --name={say \"hi\"}"},
      {"blanks and quotes",
       {},
       {"trellangraph", "--User=Ann Lee", "--Password=top secret", "--PASSWORD:abc", "--Server=host"},
       "trellangraph --User=\"Ann Lee\" --Password=\"top secret\" --PASSWORD:abc --Server=host"},
      {"blanks and quotes: a quote alone groups the value", {}, {"p", "--name=a\"b"}, "p --name={a\"b}"},
      {"blanks and quotes: braces of the user are grouped again", {}, {"p", "--name={a b}"}, "p --name=\"{a b}\""},
      {"a blank in the name groups the whole item", {}, {"p", "--a b=c"}, "p \"--a b=c\""},
      {"a plain item with a blank", {}, {"p", "two words"}, "p \"two words\""},
  };
  for (const Case& c : cases) {
    Arguments arguments(c.items);
    EXPECT_EQ(Qel::join_arguments(arguments.argc(), arguments.argv.data(), c.grouping), c.line) << c.what;
  }
}

TEST(JoinArguments, TheParserReadsEveryItemWhole) {
  Arguments arguments({"p", "--User=Ann Lee", "--Note=say \"hi\" twice", "--Server=host"});
  Qel::CommandLine parser;
  for (const char* name : {"User", "Note", "Server"}) parser.add_expected_option(name);
  parser.parse_command_line(Qel::join_arguments(arguments.argc(), arguments.argv.data()).c_str());
  StrAsc value;
  ASSERT_TRUE(parser.get_option_value("User", value));
  EXPECT_EQ(value.to_string(), "Ann Lee");
  ASSERT_TRUE(parser.get_option_value("Note", value));
  EXPECT_EQ(value.to_string(), "say \"hi\" twice");
  ASSERT_TRUE(parser.get_option_value("Server", value));
  EXPECT_EQ(value.to_string(), "host");
}

TEST(ScrubPasswordArguments, OverwritesOnlyThePasswordValues) {
  Arguments arguments({"--password=program", "--station=Weir 3", "--Password=top secret", "--PASSWORD:abc",
                       "--password=s3", "--Password=", "--passwords=keep", "--password", "-password=keep",
                       "--Server=host"});
  Qel::scrub_password_arguments(arguments.argc(), arguments.argv.data());
  const std::vector<std::string> expected = {
      "--password=program", "--station=Weir 3", "--Password=xxxxxxxxxx", "--PASSWORD:xxx",
      "--password=xx",      "--Password=",      "--passwords=keep",      "--password",
      "-password=keep",     "--Server=host"};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_STREQ(arguments.argv[i], expected[i].c_str()) << i;
}

}  // namespace
