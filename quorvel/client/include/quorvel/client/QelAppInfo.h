// What Quorvel knows about its installation: version facts, the product's
// work, ini, common and language folders kept in the maker's registry keys,
// the user's interface language, start with the session, the other programs
// of the maker, the command-line switches and the server given on the
// command line; and starting other programs.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TQelAppInfo {
public:
    enum VersionIndex {
        CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright,
        LegalTradeMarks, OriginalFilename, ProductName, ProductVersion, Comments
    };

    // FileName starts as the running program.
    TQelAppInfo();

    // The running program's version facts are build-time constants; any
    // other file has none (Valid false, the ten texts empty, the numbers
    // kept).
    const std::string& GetFileName() const { return FFileName; }
    void SetFileName(const std::string& fileName);
    bool Valid() const { return FValid; }
    const std::string& GetByIndex(int index) const;
    std::uint32_t MajorVer = 0, MinorVer = 0, ReleaseVer = 0, BuildVer = 0;
    // "Major.Minor".
    std::string FileVersionShort() const;

    // Folders end in "/" and are created when they are asked for.
    // The `workdir` switch, else the product's WorkDir value, else the
    // default root + product + "/" + version.
    static std::string getWorkDir(const std::string& productName, const std::string& version);
    static std::string getIniDir(const std::string& productName, const std::string& version);
    static std::string getMajorProductAppDir(const std::string& productName, const std::string& version);
    static std::string getCompilerDirectory();
    static std::string getLX105CompilerDirectory();
    static std::string getCommonDirectory();
    static std::string getLanguageDirectory();
    static std::string getMachineOwner();
    static std::string getMachineOrganization();
    static std::string getAppName();
    static std::uint32_t getLanguageID();
    static bool setLanguageID(std::uint32_t languageID);
    static bool getRunOnStartup(const std::string& AppName);
    static bool setRunOnStartup(const std::string& AppName, const std::string& CommandLn, bool RunIt);
    // The program's folder and executable from its key; empty when the key
    // is missing.
    static std::string getCommonAppExe(const std::string& AppName);

    // The user-interface style. The styles folder is the machine's
    // StylesReg value; each file at its top level offers one style, named
    // after the file (a second file of a name already offered adds
    // nothing). The active style is the user's ThemeName, else "Windows".
    // Without a styles folder `error` holds the text to show and nothing
    // changes.
    struct TThemeChoice {
        std::string name;
        std::vector<std::string> styles;
        std::string error;
    };
    static TThemeChoice getTheme();
    // The style made active by the last getTheme ("Windows" before any).
    static std::string ActiveTheme();

    // The update page for a product and version, the values percent-encoded.
    static std::string updateUrl(const std::string& product, const std::string& version);
    // Opens the update page with the desktop's opener; the text to show
    // the user when that cannot start, else empty.
    std::string checkForUpdates() const;
    static std::string checkForUpdates(const std::string& product, const std::string& version);

    // The parameters the switches are read from (argv without the program).
    static void SetCommandLine(std::vector<std::string> params);
    static std::string GetCommandLineSwitch(std::string_view name);
    static bool getCommandLineServerInfo(std::string& Host, std::string& username,
                                         std::uint16_t& port, std::string& password);
    // Host and port of a server address text ("host:port", "[v6]:port",
    // a bare IPv6 address); port 0 when none is given.
    static void parseServerAddress(std::string_view text, std::string& host, std::uint16_t& port);

    // The default root of work folders (tests point it elsewhere).
    static void SetDefaultRoot(std::string root);

private:
    std::string FFileName;
    bool FValid = false;
    std::string FStrings[10];
};

// Raised when a program cannot be started; the text says why.
class EOSError : public std::runtime_error {
public:
    EOSError(int code, const std::string& text) : std::runtime_error(text), ErrorCode(code) {}
    int ErrorCode;
};

struct TFileUtils {
    // Starts FileName (a bare name is taken from the running program's
    // folder) with params split into arguments as a command line would be,
    // in a new process group, without a shell. Returns the process id.
    static int ExecuteFile(const std::string& FileName, const std::string& params, bool hideWindow);
    // Like ExecuteFile, in the file's own folder; 0 when it cannot start.
    static int ExecuteFile_ShellExecuteEx(const std::string& FileName, const std::string& params,
                                          bool hideWindow);
    // The text of a start failure for a system error code.
    static std::string StartErrorText(int code, const std::string& path);
    // Splits a parameter text at blanks outside double quotes.
    static std::vector<std::string> SplitParams(std::string_view params);
};

}  // namespace quorvel
