// The "Split Arrays" window under Xvfb: the clash list for a chosen input,
// a split listing its outputs, a refused input, and Cancel taking effect at
// the next line start.
#include "WxTestSupport.h"

#include "quorvel/monitor/ArraySplitWindow.h"

#include "GermanStrings.h"

#include "qel/platform/files.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>

namespace quorvel {
namespace {
namespace fs = std::filesystem;

class ArraySplitWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        dir = qel::platform::create_private_temporary_directory(fs::temp_directory_path().string(), "qel-splitwin-", &err);
        ASSERT_FALSE(dir.empty()) << err;
        form = new TFormSplit(nullptr);
        form->MessageBox = [this](const std::string& text, const std::string&, unsigned) {
            messages.push_back(text);
            return 6;  // yes
        };
        form->Show();
    }
    void TearDown() override {
        form->Destroy();
        quorvel::test::Pump();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
        return dir + "/" + name;
    }
    std::string dir;
    TFormSplit* form = nullptr;
    std::vector<std::string> messages;
};

TEST_F(ArraySplitWindow, ListsClashesThenTheOutputsOfASplit) {
    EXPECT_EQ(form->SplitGroup->GetLabel(), "Split Specification");
    EXPECT_EQ(form->FileList->ColumnTitle(1), "Array");
    EXPECT_EQ(form->FileList->ColumnTitle(3), "Status");
    // The header's sections: 25, 50, 140 and 102 wide.
    EXPECT_EQ(form->FileList->SectionLeft(1), 25);
    EXPECT_EQ(form->FileList->SectionLeft(2), 75);
    EXPECT_EQ(form->FileList->SectionLeft(3), 215);
    // Nothing of the window stands beyond its right edge.
    EXPECT_LE(form->BrowseButton->GetScreenRect().GetRight(), form->GetScreenRect().GetRight());
    const std::string in = Write("site.dat", "101,1,2\r\n102,3\r\n101,4\r\n");
    Write("site101.csv", "old\r\n");
    Write("site700.csv", "old\r\n");
    form->ChooseInputFile = [&](std::string& p) {
        p = in;
        return true;
    };
    quorvel::test::Click(form->BrowseButton);
    EXPECT_EQ(form->InputEdit->GetValue(), in);
    EXPECT_EQ(form->PatternLabel->GetToolTipText(), dir + "/site###.csv");
    // A usual path is shown whole, inside the window.
    EXPECT_EQ(form->PatternLabel->GetLabel(), dir + "/site###.csv");
    EXPECT_LE(form->PatternLabel->GetScreenRect().GetRight(), form->GetScreenRect().GetRight());
    EXPECT_EQ(form->ListTexts(),
              (std::vector<std::string>{"These files might be overwritten", "!\t101\tsite101.csv\tOld arrays",
                                        "These files will not be overwritten", "x\t\tsite700.csv"}));
    EXPECT_EQ(form->FileList->GetItemCount(), 4);
    EXPECT_TRUE(form->SplitButton->IsEnabled());
    quorvel::test::Pump();
    quorvel::test::Screenshot(form, "split_arrays_clashes");

    quorvel::test::Click(form->SplitButton);
    EXPECT_EQ(messages, (std::vector<std::string>{"Split operation complete."}));
    EXPECT_EQ(form->ListTexts(), (std::vector<std::string>{"New output files", "*\t101\tsite101.csv\t2 new arrays",
                                                            "*\t102\tsite102.csv\t1 new arrays"}));
    EXPECT_EQ(form->FileList->GetItemText(1, 3), "2 new arrays");
    EXPECT_TRUE(form->CloseButton->IsShown());
    EXPECT_FALSE(form->CancelButton->IsShown());
    // The list control lays its new rows out at idle time.
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessIdle();
        quorvel::test::Pump();
        wxMilliSleep(60);
    }
    EXPECT_TRUE(quorvel::test::Screenshot(form, "split_arrays"));

    // The other naming lists its own pattern.
    form->ReplaceExtRadio->SetValue(true);
    form->RefreshOutputPattern();
    EXPECT_EQ(form->PatternLabel->GetToolTipText(), dir + "/site.###");
}

TEST_F(ArraySplitWindow, RefusesASingleRecordTypeFile) {
    form->ChooseInput(Write("one.dat", "\"TQA5\",\"Station\"\r\n"));
    EXPECT_EQ(messages,
              (std::vector<std::string>{"This file contains only one record type and does not need to be split."}));
    EXPECT_TRUE(form->InputEdit->GetValue().empty());
    form->ChooseInput(dir + "/none.dat");
    EXPECT_EQ(messages.back(), "Input file ' " + dir + "/none.dat ' does not exist");
}

// An input that exists but cannot be read: both lines of the message come
// from the string loader, the second one too.
TEST_F(ArraySplitWindow, AnUnreadableInputGivesTheWholeTranslatedText) {
    std::string locked = Write("locked.dat", "101,1\r\n");
    fs::permissions(locked, fs::perms::none);
    if (std::FILE* f = std::fopen(locked.c_str(), "rb")) {  // the superuser reads it all the same
        std::fclose(f);
        locked = "/proc/sys/vm/drop_caches";  // write-only, for the superuser too
        std::FILE* g = std::fopen(locked.c_str(), "rb");
        if (g) std::fclose(g);
        if (g || !fs::is_regular_file(locked)) GTEST_SKIP() << "no unreadable file here";
    }
    form->ChooseInput(locked);
    EXPECT_EQ(messages, (std::vector<std::string>{"The Specified file could not be opened!\r\n"
                                                  "The file may currently be open or being written to."}));
    EXPECT_TRUE(form->InputEdit->GetValue().empty());

    quorveltest::TGermanStrings strings("qel_split_strings",
                                        R"(<group name="Split"><string name="STR_IOError"><english>x</english>)"
                                        "<translated>Die Datei l\xc3\xa4sst sich nicht \xc3\xb6"
                                        "ffnen; vielleicht wird sie gerade geschrieben.</translated>"
                                        "</string></group>");
    ASSERT_TRUE(strings.loader->loadLanguages());
    ASSERT_TRUE(strings.loader->setLanguage(1031u));
    form->ChooseInput(locked);
    EXPECT_EQ(messages.back(),
              "Die Datei l\xc3\xa4sst sich nicht \xc3\xb6"
              "ffnen; vielleicht wird sie gerade geschrieben.");
}

TEST_F(ArraySplitWindow, CancelTakesEffectAtTheNextLineStart) {
    std::string lines;
    for (int i = 0; i < 20; ++i) lines += "3,row" + std::to_string(i) + "\n";
    form->ChooseInput(Write("c.dat", lines));
    std::uint32_t clock = 0;
    form->SplitClock = [&] { return clock += 50; };
    int pumps = 0;
    form->OnSplitPump = [&] {
        if (++pumps == 5) {
            EXPECT_TRUE(form->CancelButton->IsShown());
            EXPECT_TRUE(form->Scissors->IsRunning());
            quorvel::test::Click(form->CancelButton);
        }
    };
    quorvel::test::Click(form->SplitButton);
    EXPECT_EQ(messages, (std::vector<std::string>{"Are you Sure you wish to cancel the splitting operation?"}));
    EXPECT_EQ(form->ListTexts(), (std::vector<std::string>{"New output files", "*\t003\tc003.csv\t4 new arrays"}));
    std::ifstream out(dir + "/c003.csv", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    // The line whose start saw the cancel is not written.
    EXPECT_EQ(bytes, "3,row0\r\n3,row1\r\n3,row2\r\n3,row3\r\n");
    EXPECT_TRUE(form->SplitButton->IsEnabled());
    EXPECT_FALSE(form->Scissors->IsRunning());
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// A long output file name widens its column: the status beside it starts
// after the name's end, never over it.
TEST(ArraySplitList, ALongFileNameWidensItsColumn) {
    TFormSplit* form = new TFormSplit(nullptr);
    form->Show();
    const std::string name = "weather_station_on_the_hilltop_north_field_101.csv";
    form->FileList->SetEntries(
        {"New output files", "*\t101\t" + name + "\t1 new arrays", "*\t102\tsite102.csv\t2 new arrays"});
    quorvel::test::Pump();
    const int nameWidth = form->FileList->GetTextExtent(wxString::FromUTF8(name)).x;
    EXPECT_GT(form->FileList->SectionLeft(3) - form->FileList->SectionLeft(2), nameWidth);
    EXPECT_GT(form->FileList->SectionLeft(4) - form->FileList->SectionLeft(3),
              form->FileList->GetTextExtent("1 new arrays").x);
    quorvel::test::Screenshot(form, "split_arrays_long_name");
    form->Destroy();
    quorvel::test::Pump();
}

}  // namespace
}  // namespace quorvel
