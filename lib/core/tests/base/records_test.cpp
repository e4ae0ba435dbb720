#include "qel/core/command_line.h"
#include "qel/core/csv.h"
#include "qel/core/exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> fields_of(const Qel::CsvRec& rec) {
  std::vector<std::string> out;
  for (const auto& f : rec) out.push_back(f.to_string());
  return out;
}

TEST(CsvTest, RecordTable) {
  struct Case {
    const char* text;
    int32 max_fields;
    int32 count;
    std::vector<std::string> fields;
    std::vector<uint32> quoted;
  };
  const Case cases[] = {
      {"a,b,c\nnext", -1, 3, {"a", "b", "c"}, {}},
      {"\"x,y\"\n", -1, 1, {"x,y"}, {0}},
      {"\n", -1, 1, {""}, {}},
      {"a,b", 1, 2, {"a"}, {}},
      {"a\\,b\n", -1, 1, {"a,b"}, {}},
      {"a\\\\,b\n", -1, 1, {"a\\,b"}, {}},
      {"a,b\r\n", -1, 2, {"a", "b"}, {}},
      {"1,\"say \"\"hi\"\"\", x \n", -1, 3, {"1", "say hi", " x "}, {1}},
      {"\"a\nb\",c", -1, 1, {"a"}, {0}},
      {"p\"q\"r,", -1, 2, {"pqr", ""}, {0}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    Qel::CsvRec rec;
    EXPECT_EQ(rec.read(in, c.max_fields), c.count) << c.text;
    EXPECT_EQ(fields_of(rec), c.fields) << c.text;
    for (uint32 i = 0; i < rec.size(); ++i) {
      const bool expected = std::find(c.quoted.begin(), c.quoted.end(), i) != c.quoted.end();
      EXPECT_EQ(rec.was_quoted(i), expected) << c.text << " field " << i;
    }
  }
}

TEST(CsvTest, FilesAndWideStreams) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fputs("\"TOA5\",\"station\"\r\n\"TIMESTAMP\",\"RECORD\"", file);
  std::rewind(file);
  Qel::CsvRec rec;
  EXPECT_EQ(rec.read(file), 2);
  EXPECT_EQ(fields_of(rec), (std::vector<std::string>{"TOA5", "station"}));
  EXPECT_EQ(rec.read(file), 2);
  EXPECT_EQ(fields_of(rec), (std::vector<std::string>{"TIMESTAMP", "RECORD"}));
  EXPECT_EQ(rec.read(file), 1);  // at the end: one empty field
  std::fclose(file);

  std::wistringstream wide(L"\u00E9,\"\U0001F600,x\"\n");
  Qel::CsvRecUni uni;
  EXPECT_EQ(uni.read(wide), 2);
  EXPECT_EQ(uni[0].to_u16string(), u"\u00E9");
  EXPECT_EQ(uni[1].to_u16string(), u"\U0001F600,x");
  EXPECT_TRUE(uni.was_quoted(1));
}

TEST(CommandLineTest, GrammarTable) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"\"C:\\prog.exe\" --Server=host --User:admin file.xml", {{"Server", "host"}, {"User", "admin"}},
       {"C:\\prog.exe", "file.xml"}},
      {"--server=host", {{"server", "host"}}, {}},
      {"--WorkDir={C:\\Program Files\\x}", {{"WorkDir", "C:\\Program Files\\x"}}, {}},
      {"--Password=\"a b\"", {{"Password", "a b"}}, {}},
      {"--write-strings", {{"write-strings", ""}}, {}},
      {"--write-strings --", {{"write-strings", ""}}, {}},
      {"-x", {}, {"-x"}},
      {"--Server host", {{"Server", ""}}, {"host"}},
      {"a{b c}d", {}, {"ab cd"}},
      {"{a{b}c}", {}, {"a{b}c"}},
      {"\"a{b\"", {}, {"a{b"}},
      {"{a\"b}", {}, {"a\"b"}},
      {"--Password=\"x\ny\"", {{"Password", "x\ny"}}, {}},
      {"# --Bad=1\nreal x#y", {}, {"real", "x#y"}},
      {"--User= next", {{"User", ""}}, {"next"}},
      {"- \"\" --Password=\xC3\xA9", {{"Password", "\xC3\xA9"}}, {"-", ""}},
      {"", {}, {}},
  };
  Qel::CommandLine line;
  for (const char* name : {"Server", "WorkDir", "User", "Password", "write-strings"})
    line.add_expected_option(StrAsc(name));
  for (const auto& c : cases) {
    line.parse_command_line(c.text);
    std::vector<std::pair<std::string, std::string>> options;
    for (const auto& [name, value] : line.get_options()) options.emplace_back(name.to_string(), value.to_string());
    std::sort(options.begin(), options.end());
    auto expected = c.options;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(options, expected) << c.text;
    std::vector<std::string> arguments;
    for (const auto& a : line.get_arguments()) arguments.push_back(a.to_string());
    EXPECT_EQ(arguments, c.arguments) << c.text;
  }
}

TEST(CommandLineTest, LookupsAndFailures) {
  Qel::CommandLine line;
  line.add_expected_option(StrAsc("Server"));
  line.add_expected_option(StrAsc("SERVER"));
  line.parse_command_line(u"prog --SERVER=\u00E9h arg");
  StrAsc value;
  EXPECT_TRUE(line.get_option_value(StrAsc("server"), value));
  EXPECT_EQ(value.to_string(), "\xC3\xA9h");
  StrUni wide;
  EXPECT_TRUE(line.get_option_value(StrAsc("Server"), wide));
  EXPECT_EQ(wide.to_u16string(), u"\u00E9h");
  EXPECT_FALSE(line.get_option_value(StrAsc("User"), value));
  EXPECT_TRUE(line.get_argument(1, value));
  EXPECT_EQ(value.to_string(), "arg");
  EXPECT_FALSE(line.get_argument(2, value));
  line.parse_command_line(L"again");
  EXPECT_FALSE(line.get_option_value(StrAsc("Server"), value));
  EXPECT_EQ(line.get_argument_count(), 1u);

  struct Failure {
    const char* text;
    const char* message;
  };
  const Failure failures[] = {
      {"--Other=1", "Unrecognised command line option"},
      {"-- x", "Unrecognised command line option"},
      {"--=x", "Unrecognised command line option"},
      {"--Serv", "Unrecognised command line option"},
      {"a}b", "Unmatched braces in input"},
      {"{a b", "Unmatched braces in input"},
      {"\"a b", "Unmatched quotation marks in input"},
      {"\"{a\"}", "Unmatched braces in input"},
  };
  for (const auto& f : failures) {
    try {
      line.parse_command_line(f.text);
      ADD_FAILURE() << f.text;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), f.message) << f.text;
    }
  }
  try {
    line.parse_command_line("--Server=a --Other x");
  } catch (const Qel::CommandLine::ExcUnknownOption& e) {
    EXPECT_EQ(e.option_name.to_string(), "Other");
  }
  EXPECT_TRUE(line.get_option_value(StrAsc("Server"), value));  // parsed before the failure
  EXPECT_EQ(value.to_string(), "a");
}

}  // namespace
