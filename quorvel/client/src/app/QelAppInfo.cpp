#include "quorvel/client/QelAppInfo.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/StringLoader.h"
#include "quorvel/client/QelLocale.h"

#include "qel/platform/codepage.h"
#include "qel/platform/desktop.h"
#include "qel/platform/os.h"
#include "qel/platform/registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

// The version facts of the program, set by the build.
#ifndef QEL_APP_VERSION_MAJOR
#define QEL_APP_VERSION_MAJOR 1
#define QEL_APP_VERSION_MINOR 0
#define QEL_APP_VERSION_RELEASE 0
#define QEL_APP_VERSION_BUILD 0
#endif
#ifndef QEL_APP_PRODUCT_NAME
#define QEL_APP_PRODUCT_NAME "Quorvel"
#endif
#ifndef QEL_APP_UPDATE_SITE
#define QEL_APP_UPDATE_SITE "https://www.tarvell.com/"
#endif

namespace quorvel {

namespace fs = std::filesystem;
using qel::platform::Registry;
using qel::platform::RegistryRoot;

namespace {

constexpr const char* kMakerKey = "SOFTWARE\\Tarvell";
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::mutex g_mutex;
std::vector<std::string> g_params;
std::string g_defaultRoot;
std::string g_activeTheme = "Windows";

std::string machineString(const std::string& key, const char* value) {
    return Registry::read_string(RegistryRoot::LocalMachine, key, value).value_or("");
}

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string created(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

std::string selfPath() { return qel::platform::program_path(); }

std::string defaultRoot() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_defaultRoot.empty()) return withSlash(g_defaultRoot);
    if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d) return withSlash(d) + "Tarvell/";
    if (const char* h = std::getenv("HOME"); h && *h) return withSlash(h) + ".local/share/Tarvell/";
    return "/tmp/Tarvell/";
}

std::string firstOf(const char* name1, const char* name2) {
    static const char* keys[] = {"SOFTWARE\\MICROSOFT\\MS SETUP (ACME)\\USER INFO",
                                 "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION",
                                 "SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION"};
    for (int i = 0; i < 3; ++i) {
        std::string v = machineString(keys[i], i == 0 ? name1 : name2);
        if (!v.empty()) return v;
    }
    return {};
}

}  // namespace

// ---- version facts ----------------------------------------------------------

TQelAppInfo::TQelAppInfo() { SetFileName(selfPath()); }

void TQelAppInfo::SetFileName(const std::string& fileName) {
    FFileName = fileName;
    FValid = !fileName.empty() && fileName == selfPath();
    for (auto& s : FStrings) s.clear();
    if (!FValid) return;
    MajorVer = QEL_APP_VERSION_MAJOR;
    MinorVer = QEL_APP_VERSION_MINOR;
    ReleaseVer = QEL_APP_VERSION_RELEASE;
    BuildVer = QEL_APP_VERSION_BUILD;
    FStrings[CompanyName] = "Tarvell";
    FStrings[FileDescription] = QEL_APP_PRODUCT_NAME;
    // The four numbers are joined by the user's decimal separator, as the
    // version resource's own text is shown on Windows.
    const std::string& sep = FormatSettings().DecimalSeparator;
    FStrings[FileVersion] = std::to_string(MajorVer) + sep + std::to_string(MinorVer) + sep +
                            std::to_string(ReleaseVer) + sep + std::to_string(BuildVer);
    FStrings[InternalName] = fs::path(fileName).stem().string();
    FStrings[OriginalFilename] = fs::path(fileName).filename().string();
    FStrings[ProductName] = QEL_APP_PRODUCT_NAME;
    FStrings[ProductVersion] = std::to_string(MajorVer) + "." + std::to_string(MinorVer);
}

const std::string& TQelAppInfo::GetByIndex(int index) const {
    static const std::string empty;
    return index >= 0 && index < 10 ? FStrings[index] : empty;
}

std::string TQelAppInfo::FileVersionShort() const {
    return std::to_string(MajorVer) + "." + std::to_string(MinorVer);
}

// ---- folders and registry values --------------------------------------------

void TQelAppInfo::SetDefaultRoot(std::string root) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_defaultRoot = std::move(root);
}

std::string TQelAppInfo::getWorkDir(const std::string& productName, const std::string& version) {
    std::string dir = GetCommandLineSwitch("workdir");
    if (dir.empty()) dir = machineString(std::string(kMakerKey) + "\\" + productName, "WorkDir");
    if (dir.empty()) dir = defaultRoot() + productName + "/" + version;
    return created(withSlash(dir));
}

std::string TQelAppInfo::getIniDir(const std::string& productName, const std::string& version) {
    return created(getWorkDir(productName, version) + "sys/inifiles/");
}

std::string TQelAppInfo::getMajorProductAppDir(const std::string& productName, const std::string&) {
    std::string dir = machineString(std::string(kMakerKey) + "\\" + productName, "AppDir");
    return dir.empty() ? dir : withSlash(dir);
}

std::string TQelAppInfo::getCompilerDirectory() { return machineString(kMakerKey, "Compilers"); }
std::string TQelAppInfo::getLX105CompilerDirectory() { return machineString(kMakerKey, "LX105Compilers"); }
std::string TQelAppInfo::getCommonDirectory() { return withSlash(machineString(kMakerKey, "CommonDir")); }
std::string TQelAppInfo::getLanguageDirectory() { return withSlash(machineString(kMakerKey, "Languages")); }
std::string TQelAppInfo::getMachineOwner() { return firstOf("DefName", "RegisteredOwner"); }
std::string TQelAppInfo::getMachineOrganization() {
    return firstOf("DefCompany", "RegisteredOrganization");
}

std::string TQelAppInfo::getAppName() { return fs::path(selfPath()).stem().string(); }

std::uint32_t TQelAppInfo::getLanguageID() {
    return Registry::read_dword(RegistryRoot::CurrentUser, kMakerKey, "Language").value_or(0);
}

bool TQelAppInfo::setLanguageID(std::uint32_t languageID) {
    return Registry::write_dword(RegistryRoot::CurrentUser, kMakerKey, "Language", languageID);
}

bool TQelAppInfo::getRunOnStartup(const std::string& AppName) {
    return !Registry::read_string(RegistryRoot::CurrentUser, kRunKey, AppName).value_or("").empty();
}

bool TQelAppInfo::setRunOnStartup(const std::string& AppName, const std::string& CommandLn,
                                  bool RunIt) {
    if (RunIt) return Registry::write_string(RegistryRoot::CurrentUser, kRunKey, AppName, CommandLn);
    Registry::delete_value(RegistryRoot::CurrentUser, kRunKey, AppName);
    return true;
}

std::string TQelAppInfo::getCommonAppExe(const std::string& AppName) {
    const std::string key = "Software\\Tarvell\\" + AppName;
    if (!Registry::key_exists(RegistryRoot::LocalMachine, key)) return {};
    return withSlash(machineString(key, "AppDir")) + machineString(key, "Executable");
}

TQelAppInfo::TThemeChoice TQelAppInfo::getTheme() {
    TThemeChoice choice;
    const std::string folder = Registry::read_string(RegistryRoot::LocalMachine, "Software\\Tarvell",
                                                     "StylesReg").value_or("");
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        choice.error = GetTranslatedString(
            "STR_NoRegistry", "SetTheme",
            "There is no registry setting giving the path to the styles folder or the styles folder does not exist.");
        return choice;
    }
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        const std::string style = f.stem().string();
        if (std::find(choice.styles.begin(), choice.styles.end(), style) == choice.styles.end())
            choice.styles.push_back(style);
    }
    choice.name = "Windows";
    if (Registry::key_exists(RegistryRoot::CurrentUser, "Software\\Tarvell"))
        if (auto name = Registry::read_string(RegistryRoot::CurrentUser, "Software\\Tarvell", "ThemeName"))
            choice.name = *name;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_activeTheme = choice.name;
    return choice;
}

std::string TQelAppInfo::ActiveTheme() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_activeTheme;
}

std::string TQelAppInfo::updateUrl(const std::string& product, const std::string& version) {
    std::string site = machineString(kMakerKey, "UpdateSite");
    if (site.empty()) site = QEL_APP_UPDATE_SITE;
    return withSlash(site) + "downloads?command=updates&product=" + qel::platform::codepage::percent_encode(product) +
           "&version=" + qel::platform::codepage::percent_encode(version);
}

std::string TQelAppInfo::checkForUpdates() const {
    return checkForUpdates(FStrings[ProductName], FStrings[ProductVersion]);
}

std::string TQelAppInfo::checkForUpdates(const std::string& product, const std::string& version) {
    const std::string url = updateUrl(product, version);
    try {
        // The address goes to the opener as one argument, never through a shell.
        TFileUtils::ExecuteFile("/usr/bin/xdg-open", "\"" + url + "\"", false);
    } catch (const std::exception&) {
        return GetTranslatedString("STR_UnableToAccessWebSite", "QelAppInfo", "Unable to access web site.");
    }
    return {};
}

// ---- command line -----------------------------------------------------------

void TQelAppInfo::SetCommandLine(std::vector<std::string> params) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_params = std::move(params);
}

std::string TQelAppInfo::GetCommandLineSwitch(std::string_view name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const std::string& p : g_params) {
        std::string_view s = p;
        if (s.empty()) continue;
        if (s.substr(0, 2) == "--")
            s.remove_prefix(2);
        else if (s[0] == '/' || s[0] == '-')
            s.remove_prefix(1);
        const auto eq = s.find('=');
        if (eq == std::string_view::npos) continue;
        if (text::same_ascii(s.substr(0, eq), name)) return std::string(s.substr(eq + 1));
    }
    return {};
}

void TQelAppInfo::parseServerAddress(std::string_view text, std::string& host, std::uint16_t& port) {
    host.clear();
    std::string portText;
    int state = 1;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto hexDigit = [&](char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    for (std::size_t i = 0; i < text.size() && state != 0;) {
        const char c = text[i];
        switch (state) {
        case 1:
            if (c == '[') {
                state = 2;
                ++i;
            } else {
                state = 5;  // not consumed
            }
            break;
        case 2:
            if (c == ']') state = 3; else host += c;
            ++i;
            break;
        case 3:
            state = c == ':' ? 4 : 0;
            ++i;
            break;
        case 4:
            if (digit(c)) portText += c; else state = 0;
            ++i;
            break;
        case 5:
            if (c == ':') state = 6;
            else if (c == ' ') state = 0;
            else host += c;
            ++i;
            break;
        case 6:
            if (digit(c)) {
                portText += c;
            } else if (c == ':') {
                host += ":" + portText + ":";
                portText.clear();
                state = 7;
            } else {
                state = 0;
            }
            ++i;
            break;
        case 7:
            if (hexDigit(c) || c == ':') host += c; else state = 0;
            ++i;
            break;
        }
    }
    // A port beyond 16 bits is no port.
    port = 0;
    if (!portText.empty() && portText.size() <= 5) {
        const unsigned long v = std::stoul(portText);
        if (v <= 0xFFFF) port = static_cast<std::uint16_t>(v);
    }
}

bool TQelAppInfo::getCommandLineServerInfo(std::string& Host, std::string& username,
                                           std::uint16_t& port, std::string& password) {
    username.clear();
    password.clear();
    if (Host.empty()) Host = "localhost";
    if (port == 0) port = 6789;
    bool result = false;
    const std::string server = GetCommandLineSwitch("Server");
    if (!server.empty()) {
        parseServerAddress(server, Host, port);
        if (port == 0) port = 6789;
        result = true;
    }
    if (std::string u = GetCommandLineSwitch("User"); !u.empty()) username = u, result = true;
    if (std::string u = GetCommandLineSwitch("UserName"); !u.empty()) username = u, result = true;
    if (std::string p = GetCommandLineSwitch("Password"); !p.empty()) password = p;
    return result;
}

// ---- starting programs ------------------------------------------------------

std::string TFileUtils::StartErrorText(int code, const std::string& path) {
    auto with = [&](const char* fmt) {
        std::string s(fmt);
        const auto at = s.find("%s");
        if (at != std::string::npos) s.replace(at, 2, path);
        return s;
    };
    switch (code) {
    case 2: return with("The system cannot find the file: %s");
    case 4: return with("The system cannot %s. There are too many open files.");
    case 5: return with("Access denied.  Unable to open %s.");
    case 8: return with("Not enough storage is available to open %s.");
    case 11: return with("The program has an incorrect format: %s");
    case 15: return with("The system cannot find the drive specified: %s");
    case 21: return with("The device is not ready. Cannot open %s.");
    case 25: return "The drive cannot locate a specific area or track on the disk.";
    case 26: return "The specified disk or diskette cannot be accessed.";
    case 34: return "Program stopped because alternate diskette was not inserted.";
    case 191: return with("Cannot run %s in Windows NT mode.");
    case 192: return with("The operating system cannot run %s.");
    case 193: return with("%s is not a valid Windows NT application.");
    default: return std::to_string(code);
    }
}

std::vector<std::string> TFileUtils::SplitParams(std::string_view params) {
    std::vector<std::string> out;
    std::string cur;
    bool inQuotes = false, have = false;
    for (char c : params) {
        if (c == '"') {
            inQuotes = !inQuotes;
            have = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (have) out.push_back(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    if (have) out.push_back(cur);
    return out;
}

namespace {

// The system's error codes for the start failures the texts name.
int systemCode(int err) {
    switch (err) {
    case ENOENT: case ENOTDIR: return 2;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: return 5;
    case ENOMEM: case E2BIG: return 8;
    case ENOEXEC: return 193;
    default: return err;
    }
}

// The parameter text split as a command line would be; each part stays one
// argument of the child (no shell).
int spawn(const std::string& path, const std::string& params, const std::string& folder) {
    qel::platform::SpawnOptions options;
    options.folder = folder;
    return qel::platform::spawn_process(path, TFileUtils::SplitParams(params), options);
}

}  // namespace

int TFileUtils::ExecuteFile(const std::string& FileName, const std::string& params, bool) {
    fs::path path(FileName);
    if (!path.has_parent_path()) path = fs::path(selfPath()).parent_path() / path;
    const int r = spawn(path.string(), params, {});
    if (r < 0) {
        const int code = systemCode(-r);
        throw EOSError(code, StartErrorText(code, path.string()));
    }
    return r;
}

int TFileUtils::ExecuteFile_ShellExecuteEx(const std::string& FileName, const std::string& params,
                                           bool) {
    const fs::path path(FileName);
    const int r = spawn(path.string(), params, path.parent_path().string());
    return r < 0 ? 0 : r;
}

}  // namespace quorvel
