#include "qel/core/file_system.h"
#include "qel/core/file_utils.h"
#include "qel/core/languages.h"
#include "qel/core/string_context.h"

#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace {

using Qel::LocalStringLoader;

const LocalStringLoader::DefaultString zeta_table[] = {
    {2, "Two %1%", "%1% is a count", false},
    {1, "One & <b> caf\xC3\xA9", nullptr, false},
    {2, "repeated id: the first row wins", nullptr, false},
    {0, nullptr, nullptr, false}};
const LocalStringLoader::DefaultString alpha_table[] = {{1, "First", nullptr, false},
                                                        {0, nullptr, nullptr, false}};
const LocalStringLoader::DefaultString empty_table[] = {{0, "never read", nullptr, false}};

// Registered before main, as the program's contexts are; Zeta first, to
// show that the registry orders them.
const LocalStringLoader zeta("qeltest", "9.1", "Zeta", zeta_table);
const LocalStringLoader alpha("qeltest", "9.1", "alpha", alpha_table);
const LocalStringLoader empty("qeltest", "9.1", "Empty", empty_table);

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class StringFiles : public ::testing::Test {
protected:
  StringFiles() {
    base_ = QelTest::make_temp_folder("qel_strings");
  }
  ~StringFiles() override {
    Qel::remove_directory(base_.c_str(), true);
    LocalStringLoader::load_string_files(StrAsc(base_ + "/none"), 1033);
  }
  void write_translation(const std::string& file, uint32 language, const std::string& groups,
                         const char* version = "9.1") {
    Qel::create_nested_dir((base_ + "/qeltest/9.1").c_str());
    std::ofstream(base_ + "/qeltest/9.1/" + file, std::ios::binary)
        << "<?xml version='1.0'?>\n<stringfile product=\"qeltest\" version=\"" << version
        << "\" languageid=\"" << language << "\">" << groups << "</stringfile>\n";
  }
  static std::string group(const char* name, int id, const char* text) {
    return std::string("<group name=\"") + name + "\"><string name=\"" + std::to_string(id) +
           "\"><english/><translated>" + text + "</translated></string></group>";
  }
  std::string base_;
};

TEST(StringContexts, LookupsAndRegistryOrder) {
  EXPECT_STREQ(Qel::utils_strings()[1].c_str(), "File read error");
  EXPECT_EQ(zeta[2], "Two %1%");
  EXPECT_THROW(zeta[3], std::invalid_argument);
  EXPECT_THROW(empty[1], std::invalid_argument);
  std::string order;
  for (const LocalStringLoader* context : LocalStringLoader::registered())
    order += context->get_context_name().to_string() + ",";
  EXPECT_NE(order.find("Qel::UtilsStrings,alpha,Empty,Zeta,"), std::string::npos) << order;
  EXPECT_EQ(Qel::fill_placeholders(StrAsc("%1% of %2%, %3%, 100%"), {StrAsc("a"), StrAsc("b")}),
            "a of b, %3%, 100%");
}

TEST_F(StringFiles, WriteStringsMatchesTheGoldenFile) {
  LocalStringLoader::write_string_files(StrAsc(base_ + "/"), false);
  const std::string written = read_file(base_ + "/qeltest/9.1/qeltest_9.1_english.str");
  EXPECT_EQ(written, read_file("tests/runtime/data/qeltest_9.1_english.str"));
  EXPECT_TRUE(Qel::file_exists((base_ + "/mirextools/1.23/mirextools_1.23_english.str").c_str()));
  EXPECT_FALSE(Qel::file_exists((base_ + "/qeltest/9.1/qeltest_9.1_sp-ar.str").c_str()));

  // Without the closing separator: the same paths; pseudo-translation on request.
  LocalStringLoader::write_string_files(StrAsc(base_), true);
  const std::string pseudo = read_file(base_ + "/mirextools/1.23/mirextools_1.23_sp-ar.str");
  EXPECT_NE(pseudo.find("languageid=\"11274\""), std::string::npos);
  EXPECT_NE(pseudo.find("<translated>the file is larger than %1% bytes_31</translated>"),
            std::string::npos);
  // A second write replaces the earlier file whole and leaves nothing beside it.
  EXPECT_EQ(read_file(base_ + "/qeltest/9.1/qeltest_9.1_english.str"), written);
  std::list<Qel::Win32::FileSystemObject> entries;
  Qel::Win32::FileSystemObject((base_ + "/qeltest/9.1").c_str()).get_children(entries, "*");
  std::string names;
  for (const auto& entry : entries)
    if (entry.name != "." && entry.name != "..") names += entry.name.to_string() + " ";
  EXPECT_EQ(names, "qeltest_9.1_english.str qeltest_9.1_sp-ar.str ");
}

TEST_F(StringFiles, LanguageFallBack) {
  struct Case {
    bool swiss_first;
    const char* expected_one;  // Zeta 1: both files hold it
    const char* expected_two;  // Zeta 2: only the 1031 file holds it
  };
  for (const Case& c : {Case{false, "Eins CH", "Zwei %1%"}, Case{true, "Eins CH", "Two %1%"}}) {
    Qel::remove_directory((base_ + "/qeltest").c_str(), true);
    const std::string swiss = group("Zeta", 1, "Eins CH") + group("alpha", 1, "Erste CH");
    const std::string german =
        group("alpha", 1, "Erste") + group("Zeta", 1, "Eins") + group("Zeta", 2, "Zwei %1%");
    write_translation(c.swiss_first ? "a.str" : "b.str", 2055, swiss);
    write_translation(c.swiss_first ? "b.str" : "a.str", 1031, german);
    LocalStringLoader::load_string_files(StrAsc(base_), 2055);
    EXPECT_EQ(zeta[1], c.expected_one);
    EXPECT_EQ(zeta[2], c.expected_two);
    EXPECT_EQ(alpha[1], "Erste CH");
    EXPECT_EQ(LocalStringLoader::get_language_id(), 2055u);
  }

  // Only another primary language, or another version: nothing is applied.
  Qel::remove_directory((base_ + "/qeltest").c_str(), true);
  write_translation("en.str", 1033, group("Zeta", 1, "One (US)"));
  write_translation("old.str", 2055, group("Zeta", 1, "Alt"), "9.0");
  LocalStringLoader::load_string_files(StrAsc(base_), 2055);
  EXPECT_EQ(zeta[1], "One & <b> caf\xC3\xA9");

  // A broken file keeps what it applied before the fault; a later file still loads.
  Qel::remove_directory((base_ + "/qeltest").c_str(), true);
  write_translation("x.str", 1031,
                    group("alpha", 1, "Erste") + "<group name=\"Zeta\"><string><translated>x"
                    "</translated></string></group>");
  LocalStringLoader::load_string_files(StrAsc(base_), 1031);
  EXPECT_EQ(alpha[1], "Erste");
}

TEST_F(StringFiles, TranslationsWithWrongPlaceholdersFallBackToEnglish) {
  struct Case {
    const char* translation;
    const char* shown;
  };
  for (const Case& c : {Case{"Zwei %1%", "Zwei 5"}, Case{"Zwei", "Two 5"},
                        Case{"Zwei %1% %2%", "Two 5"}, Case{"Zwei %2%", "Two 5"}}) {
    Qel::remove_directory((base_ + "/qeltest").c_str(), true);
    write_translation("de.str", 1031, group("Zeta", 2, c.translation));
    LocalStringLoader::load_string_files(StrAsc(base_), 1031);
    EXPECT_EQ(zeta.format(2, {StrAsc("5")}), c.shown) << c.translation;
  }
}

TEST(StringFileHeader, ByteScanOfTheRootStartTag) {
  struct Case {
    const char* text;
    bool ok;
    uint32 language;
    const char* version;
  };
  const Case cases[] = {
      {"<stringfile product='p' version='1.2' languageid='1031'>", true, 1031, "1.2"},
      {"<stringfile product=\"p\" version=\"1.2\" languageId=\"1031\">", false, 0, ""},
      {"<stringfile product='p' version='1.2' languageid=1031 >", true, 31, "1.2"},
      {"<stringfile product='p' version='1.2'>", false, 0, ""},
      {"<stringfile product='p' version='1.2' languageid='7'", false, 0, ""},
      {"no root here", false, 0, ""},
  };
  for (const Case& c : cases) {
    LocalStringLoader::FileHeader header;
    EXPECT_EQ(LocalStringLoader::read_file_header(header, c.text, uint32(strlen(c.text))), c.ok)
        << c.text;
    EXPECT_EQ(header.language_id, c.language) << c.text;
    EXPECT_STREQ(header.version_text.c_str(), c.version) << c.text;
  }
}

TEST(Languages, TagsMatchingAndLocales) {
  EXPECT_EQ(Qel::language_id_from_name(StrAsc("de_CH")), 2055u);
  EXPECT_EQ(Qel::language_id_from_name(StrAsc("DE-ch")), 2055u);
  EXPECT_EQ(Qel::language_id_from_name(StrAsc("de")), 7u);
  EXPECT_EQ(Qel::language_id_from_name(StrAsc("zz")), 0u);
  EXPECT_EQ(Qel::get_language_tag(1031), "de");
  EXPECT_EQ(Qel::get_language_tag(5127), "de-LI");
  EXPECT_EQ(Qel::get_language_tag(3079), "de");
  EXPECT_EQ(Qel::get_language_tag(1050), "hr");
  EXPECT_EQ(Qel::get_locale_name(3082), "spanish");
  EXPECT_EQ(Qel::get_locale_name(1025), "");
  EXPECT_EQ(Qel::get_language_name(1033), "English (United States)");

  struct Match {
    uint32 wanted, candidate, current;
    bool better;
  };
  for (const Match& m : {Match{2055, 1031, 0, true}, Match{2055, 2055, 1031, true},
                         Match{2055, 3079, 1031, false}, Match{2055, 1031, 1031, false},
                         Match{2055, 1031, 1033, true}, Match{2055, 1033, 0, false}})
    EXPECT_EQ(Qel::language_id_matches(m.wanted, m.candidate, m.current), m.better)
        << m.wanted << " " << m.candidate << " " << m.current;

  EXPECT_EQ(Qel::get_locale_for_language(0), std::locale::classic());
  EXPECT_EQ(Qel::get_locale_for_language(0), Qel::get_locale_for_language(0));
  EXPECT_NO_THROW(Qel::get_locale_for_language(0xFFFFFFFFu));
}

}  // namespace
