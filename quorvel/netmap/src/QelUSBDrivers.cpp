#include "quorvel/netmap/QelUSBDrivers.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelAppInfo.h"

#include "qel/platform/desktop.h"
#include "qel/platform/registry.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace quorvel {

namespace {

namespace fs = std::filesystem;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A driver path from the list is taken only inside the library folder.
bool InsideLibrary(const std::string& inf) {
    if (inf.empty() || IsSeparator(inf[0]) || inf.find(':') != std::string::npos) return false;
    std::string part;
    for (std::size_t i = 0; i <= inf.size(); ++i) {
        if (i == inf.size() || IsSeparator(inf[i])) {
            if (part == "..") return false;
            part.clear();
        } else {
            part += inf[i];
        }
    }
    return true;
}

}  // namespace

std::string TUSBDrivers::DevorraLibDirFor(const std::string& workDir, const std::string& registryValue) {
    if (!registryValue.empty()) {
        // The value names the English library; the first language folder is dropped.
        std::string dir = registryValue;
        std::size_t at = std::string::npos;
        for (const char* en : {"\\en", "/en"}) at = std::min(at, dir.find(en));
        if (at != std::string::npos) dir.erase(at, 3);
        return dir;
    }
    // The parent of the work folder; a trailing separator is passed over.
    std::string parent;
    if (workDir.size() >= 2)
        for (std::size_t i = workDir.size() - 1; i-- > 0;)
            if (IsSeparator(workDir[i])) {
                parent = workDir.substr(0, i);
                break;
            }
    return parent + "/Lib/DevorraLib";
}

TUSBDrivers::TUSBDrivers() : FCommonDir(TQelAppInfo::getCommonDirectory()) {
    const std::string workDir = TQelAppInfo::getWorkDir("Devorra", "2.11");
    const auto value = qel::platform::Registry::read_string(qel::platform::RegistryRoot::LocalMachine,
                                                            "SOFTWARE\\Tarvell", "DevorraLib");
    FDevorraLibDir = DevorraLibDirFor(workDir, value.value_or(std::string()));
    Load();
}

TUSBDrivers::TUSBDrivers(const std::string& devorraLibDir, const std::string& commonDir)
    : FDevorraLibDir(devorraLibDir), FCommonDir(commonDir) {
    Load();
}

void TUSBDrivers::Load() {
    std::error_code ec;
    if (!fs::is_directory(FDevorraLibDir, ec)) {
        FLoadError = "Cannot find the Devorra library at " + FDevorraLibDir;
        return;
    }
    const fs::path file = fs::path(FDevorraLibDir) / FFilename;
    if (!fs::is_regular_file(file, ec)) return;
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) return;
    pugi::xml_node list = doc.child("usb-drivers");
    for (pugi::xml_node e = list.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        TUSBEntry entry;
        if (e.attribute("type")) {
            entry.driver_type = e.attribute("type").as_int();
            entry.model = e.attribute("model").as_string();
            const std::string inf = e.attribute("inf").as_string();
            if (InsideLibrary(inf)) entry.inf_file = inf;
        }
        FDriverList.push_back(std::move(entry));
    }
}

std::string TUSBDrivers::getModelList() const {
    std::vector<std::string> seen;
    std::string out;
    for (const auto& e : FDriverList) {
        if (std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return text::same(s, e.model); }))
            continue;
        seen.push_back(e.model);
        out += e.model + "\n";
    }
    return out;
}

std::string TUSBDrivers::getInfFile(const std::string& ModelName) const {
    std::string inf;
    for (const auto& e : FDriverList)
        if (text::same(e.model, ModelName) && !e.inf_file.empty()) inf = e.inf_file;
    return FDevorraLibDir + "/" + inf;
}

std::vector<std::string> TUSBDrivers::getInfFiles(const std::string& ModelName) const {
    std::vector<std::string> out;
    for (const auto& e : FDriverList)
        if (text::same(e.model, ModelName) && !e.inf_file.empty()) out.push_back(FDevorraLibDir + "/" + e.inf_file);
    return out;
}

std::string TUSBDrivers::InstallerName() {
    // The 64-bit installer on a 64-bit system, the 32-bit one otherwise.
    return sizeof(void*) == 8 ? "dpinst_x64.exe" : "dpinst_X86.exe";
}

std::vector<std::string> TUSBDrivers::DriverFolders(const std::string& ModelName) const {
    std::vector<std::string> folders;
    for (const std::string& inf : getInfFiles(ModelName)) {
        const std::string folder = fs::path(inf).parent_path().string() + "/";
        if (std::none_of(folders.begin(), folders.end(), [&](const std::string& f) { return text::same(f, folder); }))
            folders.push_back(folder);
    }
    return folders;
}

void TUSBDrivers::InstallDriverFor(const std::string& ModelName) {
    std::string common = FCommonDir;
    if (!common.empty() && !IsSeparator(common.back())) common += '/';
    const std::string installer = common + InstallerName();
    for (const std::string& folder : DriverFolders(ModelName)) {
        std::error_code ec;
        if (!fs::is_regular_file(installer, ec)) {
            if (OnError) OnError(installer + " not found.");
            continue;
        }
        // The folder is quoted so that one with blanks stays one argument.
        const int pid = TFileUtils::ExecuteFile_ShellExecuteEx(installer, " /Path \"" + folder + "\"", false);
        if (pid > 0) qel::platform::reap_process_later(pid);
    }
}

}  // namespace quorvel
