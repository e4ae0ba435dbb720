// The server-computer file dialog's model against the stand-in's sandbox,
// and its element reader against hand-written listings.
#include "quorvel/collect/RemoteFileDialog.h"

#include "GermanStrings.h"
#include "NetmapRig.h"

#include "qel/platform/mirex_standin_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace quorvel;
using netmaptest::Hex;
using netmaptest::Rig;

class RemoteDialog : public ::testing::Test {
protected:
    void SetUp() override {
        TRemotePathSyntax::Reset();
        rig.Connect();
        model.OnMessage = [this](const std::string& t) { messages.push_back(t); };
        model.OnChanged = [this] { ++changes; };
    }
    void TearDown() override { TRemotePathSyntax::Reset(); }
    // Starts the dialog and waits for the listing of the first folder.
    void Start(const std::string& fileName, const std::string& filter = "Data File (*.dat)|*.dat|All Files (*.*)|*.*") {
        model.FileName = fileName;
        model.Filter = filter;
        model.Start(rig.conn);
        ASSERT_TRUE(rig.Until([&] { return !model.FolderBox.empty() && !model.Rows.empty(); }));
    }
    bool Listed() {
        const int before = changes;
        return rig.Until([&] { return changes > before; });
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (auto& r : model.Rows) out.push_back(r.elemName);
        return out;
    }
    void Put(const std::string& name) { std::ofstream(rig.work / "files" / "Data" / name) << "x"; }

    Rig rig;
    TRemoteFileModel model;
    std::vector<std::string> messages;
    int changes = 0;
};

TEST_F(RemoteDialog, FirstListingSetsTheSyntaxAndTheFilterPicksByExtension) {
    Start("report.dat");  // no folder part: the server's default folder
    EXPECT_EQ(TRemotePathSyntax::Separator, '/');
    EXPECT_EQ(TRemotePathSyntax::DriveDelimiter, "");
    EXPECT_EQ(model.CurrDir, "/Data");
    ASSERT_EQ(model.FolderBox.size(), 2u);
    EXPECT_EQ(model.FolderBox[0].text, "/");
    EXPECT_EQ(model.FolderBox[1].text, "Data");
    EXPECT_EQ(model.FolderBoxSelected, 1);
    EXPECT_EQ(model.DriveList.size(), 1u);
    EXPECT_EQ(Names(), std::vector<std::string>{"Weir.Hourly.dat"});

    for (const char* n : {"B.DA", "A.DATA", "NOEXT"}) Put(n);
    model.Refresh();
    ASSERT_TRUE(Listed());
    EXPECT_EQ(Names(), (std::vector<std::string>{"B.DA", "Weir.Hourly.dat"}));
    model.ChooseFilter(1);
    ASSERT_TRUE(Listed());
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.DATA", "B.DA", "NOEXT", "Weir.Hourly.dat", "Weir.Public.csv"}));
    EXPECT_EQ(model.Rows[0].elemTypeStr, "File");
    EXPECT_EQ(model.Rows[0].fileSize, "0.00  KB");  // "%n " and the unit with its leading space

    // Up one level and into a new folder.
    model.UpOneLevel();
    ASSERT_TRUE(Listed());
    EXPECT_EQ(model.CurrDir, "/");
    EXPECT_EQ(Names(), std::vector<std::string>{"Data"});
    model.NewFolder("Sub");
    ASSERT_TRUE(Listed());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Data", "Sub"}));
    ASSERT_EQ(model.Selection.size(), 1u);
    EXPECT_EQ(model.Rows[model.Selection[0]].elemName, "Sub");

    // Nothing outside the sandbox.
    model.NewFolder("../escape");
    ASSERT_TRUE(rig.Until([&] { return !messages.empty(); }));
    EXPECT_EQ(messages.back().rfind("Unable to Create Directory\n", 0), 0u);
    model.EnterFolder("/../../etc");
    ASSERT_TRUE(Listed());
    EXPECT_EQ(messages.back(), "/ does not exist.");
}

TEST_F(RemoteDialog, TwoChosenFilesComeBackOnePerLineWithTheOnesThatExist) {
    Start("/Data/x.dat", "All Files (*.*)|*.*");
    model.MultiSelect = true;
    model.SelectRows({0, 1});
    EXPECT_EQ(model.FileNameBox, "\"Weir.Hourly.dat\" \"Weir.Public.csv\"");
    model.Open();
    ASSERT_TRUE(rig.Until([&] { return model.Closed; }));
    EXPECT_TRUE(model.ClosedOk);
    EXPECT_EQ(model.FilesSelected, (std::vector<std::string>{"/Data/Weir.Hourly.dat", "/Data/Weir.Public.csv"}));
    EXPECT_EQ(model.FilesThatExist, model.FilesSelected);
}

TEST_F(RemoteDialog, TypedNamesForcedExtensionAndAnUnknownAttribute) {
    Start("/Data/", "All Files (*.*)|*.*");
    model.ForcedExtension = ".dat";
    model.TypeFileName("report.csv");
    model.Open();
    ASSERT_TRUE(rig.Until([&] { return model.Closed; }));
    EXPECT_EQ(model.FilesSelected, std::vector<std::string>{"/Data/report.dat"});
    EXPECT_TRUE(model.FilesThatExist.empty());

    // A typed name starting with "/" is tried as a folder, then taken as the file.
    TRemoteFileModel typed;
    typed.FileName = "/Data/a";
    typed.Start(rig.conn);
    ASSERT_TRUE(rig.Until([&] { return !typed.Rows.empty(); }));
    typed.TypeFileName("/Data/Weir.Public.csv");
    typed.Open();
    ASSERT_TRUE(rig.Until([&] { return typed.Closed; }));
    EXPECT_EQ(typed.FilesSelected, std::vector<std::string>{"/Data/Weir.Public.csv"});
    EXPECT_EQ(typed.FilesThatExist, typed.FilesSelected);

    // An element with attribute 9 ends the listing.
    TRemoteFileModel odd;
    odd.FileName = "/Data/a";
    odd.Filter = "All Files (*.*)|*.*";
    odd.Start(rig.conn);
    ASSERT_TRUE(rig.Until([&] { return odd.Rows.size() == 2; }));
    qel::mirex::add_unknown_listing_attribute_next(rig.stand());
    odd.Refresh();
    ASSERT_TRUE(rig.Until([&] { return odd.Rows.size() == 1; }));
}

TEST(RemoteDialogReader, ElementsAndFilters) {
    // Two elements: a folder "F" (hidden false) and a file "a.txt" whose
    // attribute 9 ends the listing; a third is never read.
    TQelStream m(Hex("00000003"
                     "00000001" "46" "00000001" "00000001" "00000002" "00000001" "00"
                     "00000005" "612E747874" "00000002" "00000002"
                     "00000008" "00000008" "00000000000007D0"
                     "00000009" "00000001" "FF"
                     "00000001" "5A" "00000002" "00000000"));
    std::vector<TElementRecord> out;
    ASSERT_TRUE(TRemoteFileModel::ReadElements(m, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].elemTypeStr, "Directory");
    EXPECT_FALSE(out[0].isHidden);
    EXPECT_EQ(out[1].size, 2000);
    EXPECT_EQ(m.cmpEnd(), 0);

    // Read-only sets the attribute text, read-write appends to it: "a" is
    // read-write then read-only, "b" only read-write.
    TQelStream access(Hex("00000002"
                          "00000001" "61" "00000002" "00000002"
                          "00000001" "00000001" "00" "00000001" "00000001" "01"
                          "00000001" "62" "00000002" "00000001"
                          "00000001" "00000001" "00"));
    out.clear();
    ASSERT_TRUE(TRemoteFileModel::ReadElements(access, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].attributes, "R");
    EXPECT_EQ(out[1].attributes, "RW");

    TQelStream lies(Hex("7FFFFFFF 00000001"));
    out.clear();
    EXPECT_FALSE(TRemoteFileModel::ReadElements(lies, out));

    struct Case {
        const char* name;
        bool listed;
    } cases[] = {{"B.DA", true}, {"A.DATA", false}, {"NOEXT", false}, {"x.dat", true}};
    for (auto& c : cases) EXPECT_EQ(TRemoteFileModel::PassesFilter(c.name, "*.DAT"), c.listed) << c.name;
    EXPECT_TRUE(TRemoteFileModel::PassesFilter("NOEXT", "*.*"));
}

// A column sorts sizes and times by their values when both cells hold one,
// else by the cell texts; a second click on the same column reverses.
TEST(RemoteDialogSort, SizesAndTimesByValueElseByText) {
    auto row = [](const char* name, std::int64_t size, std::int64_t written) {
        TElementRecord r;
        r.elemName = name;
        r.elemType = size < 0 ? 1 : 2;
        r.elemTypeStr = size < 0 ? "Directory" : "File";
        if (size >= 0) {
            r.size = size;
            r.fileSize = std::to_string(size);  // texts that do not sort as the sizes do
        }
        r.lastWrite = written;
        r.LastWriteTime = written ? "t" + std::to_string(written) : "";
        return r;
    };
    TRemoteFileModel m;
    m.Rows = {row("b", 900, 90), row("Dir", -1, 0), row("a", 1000, 100000), row("c", 20, 5)};
    auto names = [&] {
        std::string out;
        for (auto& r : m.Rows) out += r.elemName + " ";
        return out;
    };
    m.SortBy(0);  // "Size": the folder's empty cell first (as text), then by bytes
    EXPECT_EQ(names(), "Dir c b a ");
    m.SortBy(0);
    EXPECT_EQ(names(), "a b c Dir ");
    m.SortBy(2);  // "Date Modified", still backwards: by time, the empty cell last
    EXPECT_EQ(names(), "a b c Dir ");
    m.SortBy(2);
    EXPECT_EQ(names(), "Dir c b a ");
    m.SortBy(1);  // "Type"
    EXPECT_EQ(names(), "Dir c b a ");
}

// The type texts of the listing come from the string file.
TEST(RemoteDialogReader, TypeTextsAreTranslated) {
    quorveltest::TGermanStrings strings(
        "rf_strings", R"(<group name="RemoteFileDialog">)"
                      R"(<string name="DIR"><english>Directory</english><translated>Ordner</translated></string>)"
                      R"(<string name="FL"><english>File</english><translated>Datei</translated></string>)"
                      R"(</group>)");
    ASSERT_TRUE(strings.loader->loadLanguages());
    ASSERT_TRUE(strings.loader->setLanguage(1031u));
    TQelStream m(
        Hex("00000002"
            "00000001"
            "46"
            "00000001"
            "00000000"
            "00000001"
            "61"
            "00000002"
            "00000000"));
    std::vector<TElementRecord> out;
    ASSERT_TRUE(TRemoteFileModel::ReadElements(m, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].elemTypeStr, "Ordner");
    EXPECT_EQ(out[1].elemTypeStr, "Datei");
}

// In the icon and list views a listing puts the folders before the files.
TEST_F(RemoteDialog, TheListViewsOrderAListingByType) {
    Start("/Data/x.dat", "All Files (*.*)|*.*");
    std::filesystem::create_directory(rig.work / "files" / "Data" / "Zeta");
    model.Refresh();
    ASSERT_TRUE(Listed());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Weir.Hourly.dat", "Weir.Public.csv", "Zeta"}));
    model.TypeOrder = true;
    model.Refresh();
    ASSERT_TRUE(Listed());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zeta", "Weir.Hourly.dat", "Weir.Public.csv"}));
}

}  // namespace
