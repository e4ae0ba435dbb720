// Writing, exporting and deploying string files and projects.
#include "quorvel/client/StringLoader.h"
#include "string_file_fuzz.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

struct FilesFixture : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("qapp-str-" + std::to_string(::getpid()));
    TStringLoader* loader = nullptr;
    void SetUp() override {
        fs::create_directories(dir);
        loader = TStringLoader::Create();
        loader->setLanguageDir((dir / "lang").string());
    }
    void TearDown() override {
        TStringLoader::Free();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string read(const fs::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
};

TGroupList sample() {
    TGroupList g;
    auto s = std::make_unique<TTransString>();
    s->ID = "btnOK.Caption";
    s->EngText = "OK";
    s->Context = "a <button>";
    s->verified = true;
    g.append("frmDemo", std::move(s));
    g.obtain("Empty");
    return g;
}

}  // namespace

TEST_F(FilesFixture, WrittenFileHasTheLayoutAndReadsBack) {
    const std::string path = (dir / "sub/out.STR").string();
    ASSERT_TRUE(loader->writeStrings(path, "Demo", sample(), 1041, "1.0"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(path.c_str()));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "stringfile");
    std::vector<std::string> attrs;
    for (auto a : root.attributes()) attrs.push_back(std::string(a.name()) + "=" + a.value());
    EXPECT_EQ(attrs, (std::vector<std::string>{"product=Demo", "version=1.0", "languageid=1041", "CharSet=128"}));
    EXPECT_EQ(std::distance(root.children("group").begin(), root.children("group").end()), 1)
        << "a group without strings is not written";
    const pugi::xml_node s = root.child("group").child("string");
    EXPECT_STREQ(s.attribute("name").value(), "btnOK.Caption");
    std::vector<std::string> children;
    for (auto c : s.children()) children.push_back(std::string(c.name()) + ":" + c.text().get());
    EXPECT_EQ(children, (std::vector<std::string>{"english:OK", "translated:", "context:a <button>", "verified:true"}));

    TGroupList back;
    std::string product, version;
    std::uint32_t id = 0;
    ASSERT_TRUE(loader->readStrings(path, back, product, id, version));
    EXPECT_EQ(back.find("frmdemo")->find("BTNOK.caption")->Context, "a <button>");
    EXPECT_TRUE(back.find("frmDemo")->strings[0]->verified);
    EXPECT_FALSE(back.find("frmDemo")->strings[0]->conflict);
}

TEST_F(FilesFixture, DeployOnlyCopiesIntoTheLanguageFolder) {
    // A deploy element naming a program: the program must never run.
    const fs::path marker = dir / "ran";
    const fs::path app = dir / "installer.sh";
    std::ofstream(app) << "#!/bin/sh\ntouch " << marker.string() << "\n";
    fs::permissions(app, fs::perms::owner_all);
    const fs::path src = dir / "in.STR";
    std::ofstream(src) << "<stringfile product=\"Demo\" version=\"1.0\" languageid=\"1033\">"
                          "<deploy app=\"" << app.string() << "\" mode=\"x\"/>"
                          "<group name=\"g\"><string name=\"s\"><english>E</english>"
                          "<translated>T</translated></string></group></stringfile>";
    auto file = TStringLoader::createLanguageFile(src.string());
    ASSERT_TRUE(file);
    auto* sf = dynamic_cast<TStringFile*>(file.get());
    ASSERT_NE(sf, nullptr);
    EXPECT_EQ(sf->DeployApp, app.string());
    EXPECT_EQ(sf->getStringCount(), 1u);
    EXPECT_TRUE(sf->isDeployComplete()) << "no deploy program runs before a deploy";
    TStringProject idle;
    idle.StringFiles.push_back(std::make_unique<TStringFile>());
    EXPECT_TRUE(idle.isDeployComplete());
    ASSERT_TRUE(sf->deploy());
    EXPECT_TRUE(sf->isDeployComplete());
    const fs::path deployed = dir / "lang/Demo/1.0/Demo_1.0_English United States.STR";
    ASSERT_TRUE(fs::exists(deployed));
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "deploying started a program";
    EXPECT_EQ(errno, ECHILD);
    EXPECT_FALSE(fs::exists(marker));
    const std::string text = read(deployed);
    EXPECT_NE(text.find("<deploy app="), std::string::npos) << "the deploy element is kept";
    EXPECT_NE(text.find("<translated>T</translated>"), std::string::npos);

    sf->ProductName = "../escape";
    EXPECT_FALSE(sf->deploy()) << "names from a file never leave the language folder";
    EXPECT_FALSE(fs::exists(dir / "escape"));
}

TEST_F(FilesFixture, ProjectsBundleFilesAndFailAsAWhole) {
    TStringProject project;
    project.ProductName = "Demo";
    project.ProductVersion = "1.0";
    for (int i = 0; i < 2; ++i) {
        auto f = std::make_unique<TStringFile>();
        f->ProductName = i ? "Other" : "Demo";
        f->ProductVersion = "1.0";
        f->TransStrings = sample();
        project.StringFiles.push_back(std::move(f));
    }
    project.setLanguageID(1031);
    EXPECT_EQ(project.StringFiles[1]->languageID(), 1031u);
    const std::string path = (dir / "p.PROJSTR").string();
    ASSERT_TRUE(project.writeStrings(path));
    auto back = TStringLoader::createLanguageFile((dir / "p.PROJSTR").string());
    ASSERT_TRUE(back);
    auto* p = dynamic_cast<TStringProject*>(back.get());
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->StringFiles.size(), 2u);
    EXPECT_EQ(p->StringFiles[1]->filename, "Other_1.0_German Germany.STR");
    EXPECT_EQ(p->getStringCount(), 2u);
    std::map<std::string, TTransString*> flat;
    p->getFlattenedStrings(flat);
    EXPECT_EQ(flat.count("frmDemo.btnOK.Caption"), 1u);
    ASSERT_TRUE(p->exportStrings((dir / "export").string()));
    EXPECT_TRUE(fs::exists(dir / "export/Demo_1.0_German Germany.STR"));

    // The second file fails: nothing is saved.
    project.StringFiles[1]->DeployXML = "<deploy";
    const std::string failed = (dir / "f.PROJSTR").string();
    EXPECT_FALSE(project.writeStrings(failed));
    EXPECT_FALSE(fs::exists(failed));
    EXPECT_TRUE(TStringLoader::isProjectFile("x.projstr"));
    EXPECT_FALSE(TStringLoader::isProjectFile("x.STR"));
    EXPECT_EQ(TStringLoader::createLanguageFile((dir / "missing.STR").string()), nullptr);
}

// The fuzz corpus of string files: what loads is written and loads alike.
TEST(StringFileFuzzCorpus, ReplaysWithoutBreakingAProperty) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator("fuzz/corpus/string_file")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fuzz::string_file_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
