// XML files used as ini files: paths, typed reads with defaults, roots.
#include "quorvel/client/QELXMLIniFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

struct IniFixture : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("qapp-ini-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path write(const char* name, const char* text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    }
};

}  // namespace

TEST_F(IniFixture, ReadsConvertOrGiveTheDefault) {
    TXMLInifile ini(write("f.xml",
                          "<forms><a><b>12</b><t>x</t><f>1.5</f><n> 3</n></a>"
                          "<e k=\"7\" bad=\"7x\" yes=\"no\"/></forms>")
                        .string(),
                    false);
    const struct {
        const char* path;
        std::int32_t integer;
        const char* text;
    } rows[] = {
        {"a\\b", 12, "12"},
        {"a\\b\\", 12, "12"},
        {"a\\t", -1, "x"},
        {"a\\n", -1, " 3"},
        {"a\\missing", -1, "def"},
        {"b", -1, "def"},
        {"", -1, ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ini.readInteger(row.path, -1), row.integer) << row.path;
        EXPECT_EQ(ini.readString(row.path, "def"), row.text) << row.path;
    }
    EXPECT_FLOAT_EQ(ini.readSingle("a\\f", 0), 1.5f);
    EXPECT_FLOAT_EQ(ini.readSingle("a\\t", 2.5f), 2.5f);
    EXPECT_EQ(ini.readAttributeInteger("e", "k", 0), 7);
    EXPECT_EQ(ini.readAttributeInteger("e", "bad", -2), -2);
    EXPECT_EQ(ini.readAttributeInteger("e", "none", -3), -3);
    EXPECT_TRUE(ini.readAttributeBoolean("e", "yes", false));
    EXPECT_FALSE(ini.findNode("x\\y", false));
    EXPECT_FALSE(ini.findNode("x", false)) << "a failed lookup creates nothing";
}

TEST(XMLIniBooleans, Texts) {
    for (const char* f : {"0", "false", "FALSE", "f", "F", "False"})
        EXPECT_FALSE(TXMLInifile::XMLStrToBool(f)) << f;
    for (const char* t : {"1", "true", "no", "yes", "", "00"})
        EXPECT_TRUE(TXMLInifile::XMLStrToBool(t)) << t;
    EXPECT_EQ(TXMLInifile::BoolToXMLStr(true), "1");
    EXPECT_EQ(TXMLInifile::BoolToXMLStr(false), "0");
}

TEST_F(IniFixture, WritesCreateMissingElementsAndRoundTrip) {
    const std::string file = write("w.xml", "<w><a/></w>").string();
    {
        TXMLInifile ini(file, false);
        ini.writeInteger("a\\b", 5);
        ini.writeBoolean("a\\c", false);
        ini.writeSingle("d\\e", 0.25f);
        ini.writeAttributeString("a\\b", "note", "x<y");
        ASSERT_TRUE(ini.setRootNode("Main", false, true));
        ini.writeInteger("left", 10);
        ini.writeAttributeInteger("WindowState", 2);
        EXPECT_FALSE(ini.setRootNode("nowhere", true, false));
        EXPECT_EQ(std::string(ini.RootNode().name()), "Main") << "a failed move keeps the root";
        ASSERT_TRUE(ini.setRootNodeToDocumentNode());
        EXPECT_EQ(ini.readInteger("Main\\left", 0), 10);
        EXPECT_TRUE(ini.saveFile());
        EXPECT_EQ(ini.readInteger("a\\b", -1), -1) << "a saved document is closed";
    }
    TXMLInifile again(file, false);
    EXPECT_EQ(again.readInteger("a\\b", 0), 5);
    EXPECT_FALSE(again.readBoolean("a\\c", true));
    EXPECT_FLOAT_EQ(again.readSingle("d\\e", 0), 0.25f);
    EXPECT_EQ(again.readAttributeString("a\\b", "note", ""), "x<y");
    EXPECT_EQ(again.readAttributeInteger("Main", "WindowState", 0), 2);
    ASSERT_NE(again.findNode("a", false), pugi::xml_node());
    EXPECT_EQ(std::distance(again.findNode("a", false).children().begin(),
                            again.findNode("a", false).children().end()),
              2) << "b was created once, under the existing a";
}

TEST_F(IniFixture, MissingResetAndBrokenFiles) {
    TXMLInifile fresh((dir / "Quorvel.xml").string(), false);
    EXPECT_EQ(std::string(fresh.RootNode().name()), "Quorvel");
    const std::string old = write("old.xml", "<r><v>1</v></r>").string();
    TXMLInifile reset(old, true);
    EXPECT_EQ(reset.readInteger("v", 0), 0);
    EXPECT_EQ(std::string(reset.RootNode().name()), "old");
    const std::string broken = write("broken.xml", "<r><v>1</r").string();
    EXPECT_THROW(TXMLInifile(broken, false), std::runtime_error);
    std::ifstream in(broken);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "<r><v>1</r") << "left as it was";
    TXMLInifile empty;
    EXPECT_FALSE(empty.RootNode());
    EXPECT_EQ(empty.readString("a", "d"), "d");
    empty.writeString("a", "x");  // no root: nothing happens
    std::string path = "a\\b\\c";
    EXPECT_EQ(TXMLInifile::parsePath(path), "a");
    EXPECT_EQ(path, "b\\c");
    path = "c";
    EXPECT_EQ(TXMLInifile::parsePath(path), "c");
    EXPECT_EQ(path, "");
}
