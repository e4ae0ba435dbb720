// Switches, the server address, folders and their fallbacks, and starting
// programs.
#include "quorvel/client/QelAppInfo.h"
#include "quorvel/client/QelLocale.h"

#include "qel/platform/registry.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace quorvel;
using qel::platform::Registry;
using qel::platform::RegistryRoot;
namespace fs = std::filesystem;

namespace {

struct AppInfoFixture : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("qapp-info-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::create_directories(dir);
        Registry::set_store_files((dir / "machine").string(), (dir / "user").string());
        TQelAppInfo::SetDefaultRoot((dir / "root").string());
        TQelAppInfo::SetCommandLine({});
    }
    void TearDown() override {
        Registry::set_store_files("", "");
        TQelAppInfo::SetDefaultRoot("");
        TQelAppInfo::SetCommandLine({});
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

}  // namespace

TEST(AppInfoSwitches, NamesWithoutCaseAndThreePrefixes) {
    const struct {
        std::vector<std::string> params;
        const char* name;
        const char* value;
    } rows[] = {
        {{"--workdir=/w"}, "workdir", "/w"},
        {{"/ipPort=7000"}, "ipport", "7000"},
        {{"-toolbarport=9"}, "ToolbarPort", "9"},
        {{"toolbarport=9"}, "toolbarport", "9"},
        {{"", "-a=1", "-A=2"}, "a", "1"},
        {{"-a"}, "a", ""},
        {{"-a="}, "a", ""},
        {{"-a=x=y"}, "a", "x=y"},
        {{"---a=1"}, "-a", "1"},
        {{"-ab=1"}, "a", ""},
        {{"-Server"}, "Server", ""},
    };
    for (const auto& row : rows) {
        TQelAppInfo::SetCommandLine(row.params);
        EXPECT_EQ(TQelAppInfo::GetCommandLineSwitch(row.name), row.value) << row.params.back();
    }
    TQelAppInfo::SetCommandLine({});
}

TEST(AppInfoSwitches, ServerAddresses) {
    const struct {
        const char* param;
        const char* host;
        std::uint16_t port;
    } rows[] = {
        {"/server=host:7000", "host", 7000},
        {"-SERVER=host:7000", "host", 7000},
        {"--Server=host:7000", "host", 7000},
        {"Server=host", "host", 6789},
        {"Server=[fe80::1]:7000", "fe80::1", 7000},
        {"Server=fe80::1", "fe80::1", 6789},
        {"Server=2001:db8::1", "2001", 6789},
        {"Server=:7000", "", 7000},
        {"Server=host name:1", "host", 6789},
        {"Server=[::1]x", "::1", 6789},
        {"Server=host:99999", "host", 6789},
        {"Server=1:2:abc:zz", "1:2:abc:", 6789},
    };
    for (const auto& row : rows) {
        TQelAppInfo::SetCommandLine({row.param});
        std::string host, user = "u", password = "p";
        std::uint16_t port = 0;
        EXPECT_TRUE(TQelAppInfo::getCommandLineServerInfo(host, user, port, password)) << row.param;
        EXPECT_EQ(host, row.host) << row.param;
        EXPECT_EQ(port, row.port) << row.param;
        EXPECT_EQ(user, "");
    }
    TQelAppInfo::SetCommandLine({});
}

TEST(AppInfoSwitches, UserAndPassword) {
    const struct {
        std::vector<std::string> params;
        bool result;
        const char* host;
        const char* user;
        const char* password;
    } rows[] = {
        {{}, false, "localhost", "", ""},
        {{"-Password=pw"}, false, "localhost", "", "pw"},
        {{"-User=a"}, true, "localhost", "a", ""},
        {{"-UserName=b", "-User=a"}, true, "localhost", "b", ""},
        {{"-Server=h", "-User="}, true, "h", "", ""},
    };
    for (const auto& row : rows) {
        TQelAppInfo::SetCommandLine(row.params);
        std::string host, user, password;
        std::uint16_t port = 0;
        EXPECT_EQ(TQelAppInfo::getCommandLineServerInfo(host, user, port, password), row.result);
        EXPECT_EQ(host, row.host);
        EXPECT_EQ(port, 6789);
        EXPECT_EQ(user, row.user);
        EXPECT_EQ(password, row.password);
    }
    TQelAppInfo::SetCommandLine({});
}

TEST_F(AppInfoFixture, WorkFolderFallsBackFromSwitchToRegistryToDefault) {
    const std::string root = (dir / "root").string();
    EXPECT_EQ(TQelAppInfo::getWorkDir("Quorvel", ""), root + "/Quorvel/");
    EXPECT_EQ(TQelAppInfo::getWorkDir("Quorvel", "2.1"), root + "/Quorvel/2.1/");
    EXPECT_TRUE(fs::is_directory(root + "/Quorvel/2.1"));
    ASSERT_TRUE(Registry::write_string(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell\\Quorvel", "WorkDir",
                                       (dir / "reg").string()));
    EXPECT_EQ(TQelAppInfo::getWorkDir("quorvel", "2.1"), (dir / "reg").string() + "/");
    TQelAppInfo::SetCommandLine({"--WorkDir=" + (dir / "sw/").string()});
    EXPECT_EQ(TQelAppInfo::getWorkDir("Quorvel", "2.1"), (dir / "sw").string() + "/");
    EXPECT_EQ(TQelAppInfo::getIniDir("Quorvel", "2.1"), (dir / "sw").string() + "/sys/inifiles/");
    EXPECT_TRUE(fs::is_directory(dir / "sw/sys/inifiles"));
}

TEST_F(AppInfoFixture, RegistryFolderValuesAndTheirSlashes) {
    EXPECT_EQ(TQelAppInfo::getLanguageDirectory(), "/");
    EXPECT_EQ(TQelAppInfo::getCommonDirectory(), "/");
    EXPECT_EQ(TQelAppInfo::getMajorProductAppDir("Quorvel", ""), "");
    EXPECT_EQ(TQelAppInfo::getCommonAppExe("Graph"), "");
    Registry::write_string(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell", "Languages", "/l");
    Registry::write_string(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell\\Quorvel", "AppDir", "/a/");
    Registry::write_string(RegistryRoot::LocalMachine, "Software\\Tarvell\\Graph", "AppDir", "/g");
    Registry::write_string(RegistryRoot::LocalMachine, "Software\\Tarvell\\Graph", "Executable", "graph");
    Registry::write_string(RegistryRoot::LocalMachine, "SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION",
                           "RegisteredOwner", "Ann");
    EXPECT_EQ(TQelAppInfo::getLanguageDirectory(), "/l/");
    EXPECT_EQ(TQelAppInfo::getMajorProductAppDir("Quorvel", ""), "/a/");
    EXPECT_EQ(TQelAppInfo::getCommonAppExe("graph"), "/g/graph");
    EXPECT_EQ(TQelAppInfo::getMachineOwner(), "Ann");
    EXPECT_EQ(TQelAppInfo::getLanguageID(), 0u);
    EXPECT_TRUE(TQelAppInfo::setLanguageID(1031));
    EXPECT_EQ(TQelAppInfo::getLanguageID(), 1031u);
    EXPECT_FALSE(TQelAppInfo::getRunOnStartup("Quorvel"));
    EXPECT_TRUE(TQelAppInfo::setRunOnStartup("Quorvel", "/bin/q", true));
    EXPECT_TRUE(TQelAppInfo::getRunOnStartup("Quorvel"));
    EXPECT_TRUE(TQelAppInfo::setRunOnStartup("Quorvel", "", false));
    EXPECT_FALSE(TQelAppInfo::getRunOnStartup("Quorvel"));
}

TEST_F(AppInfoFixture, ThemeNeedsTheStylesFolderAndFollowsTheUsersChoice) {
    auto choice = TQelAppInfo::getTheme();
    EXPECT_EQ(choice.error,
              "There is no registry setting giving the path to the styles folder or the styles folder does not exist.");
    EXPECT_EQ(TQelAppInfo::ActiveTheme(), "Windows");
    Registry::write_string(RegistryRoot::LocalMachine, "Software\\Tarvell", "StylesReg", (dir / "none").string());
    EXPECT_FALSE(TQelAppInfo::getTheme().error.empty());

    fs::create_directories(dir / "styles" / "sub");
    for (const char* f : {"Slate.vsf", "Amber.vsf", "Amber.style", "sub/Deep.vsf"}) std::ofstream(dir / "styles" / f) << "x";
    Registry::write_string(RegistryRoot::LocalMachine, "Software\\Tarvell", "StylesReg", (dir / "styles").string());
    choice = TQelAppInfo::getTheme();
    EXPECT_EQ(choice.error, "");
    EXPECT_EQ(choice.styles, (std::vector<std::string>{"Amber", "Slate"}));
    EXPECT_EQ(choice.name, "Windows");
    Registry::write_string(RegistryRoot::CurrentUser, "Software\\Tarvell", "ThemeName", "Slate");
    EXPECT_EQ(TQelAppInfo::getTheme().name, "Slate");
    EXPECT_EQ(TQelAppInfo::ActiveTheme(), "Slate");
}

TEST_F(AppInfoFixture, VersionFactsAndUpdatePage) {
    TQelAppInfo info;
    EXPECT_TRUE(info.Valid());
    EXPECT_EQ(info.GetByIndex(TQelAppInfo::FileVersion), "4.5.0.0");
    EXPECT_EQ(info.FileVersionShort(), "4.5");
    {
        // The file version follows the user's decimal separator; the short
        // one keeps the invariant ".".
        const TFormatSettings saved = FormatSettings();
        TFormatSettings comma = saved;
        comma.DecimalSeparator = ",";
        SetFormatSettings(comma);
        TQelAppInfo german;
        SetFormatSettings(saved);
        EXPECT_EQ(german.GetByIndex(TQelAppInfo::FileVersion), "4,5,0,0");
        EXPECT_EQ(german.FileVersionShort(), "4.5");
    }
    info.SetFileName((dir / "other").string());
    EXPECT_FALSE(info.Valid());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(info.GetByIndex(i), "");
    EXPECT_EQ(info.MajorVer, 4u);
    if (!fs::exists("/usr/bin/xdg-open")) {
        EXPECT_EQ(info.checkForUpdates(), "Unable to access web site.");
    }
    EXPECT_EQ(TQelAppInfo::updateUrl("Quorvel X", "1.0&a=b"),
              "https://www.tarvell.com/downloads?command=updates&product=Quorvel%20X&version=1.0%26a%3Db");
}

TEST_F(AppInfoFixture, ProgramsStartWithoutAShell) {
    const fs::path out = dir / "out.txt";
    const fs::path script = dir / "echo.sh";
    {
        std::ofstream s(script);
        s << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << out.string() << "\"\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    const int pid = TFileUtils::ExecuteFile(script.string(), "a \"b c\" ;touch x $(id)", true);
    ASSERT_GT(pid, 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "a|b c|;touch|x|$(id)|");
    try {
        TFileUtils::ExecuteFile((dir / "missing").string(), "", true);
        ADD_FAILURE();
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode, 2);
        EXPECT_EQ(std::string(e.what()), "The system cannot find the file: " + (dir / "missing").string());
    }
    EXPECT_EQ(TFileUtils::ExecuteFile_ShellExecuteEx((dir / "missing").string(), "", true), 0);
    EXPECT_EQ(TFileUtils::StartErrorText(4, "open"), "The system cannot open. There are too many open files.");
    EXPECT_EQ(TFileUtils::StartErrorText(999, "x"), "999");
}
