#include "quorvel/frame/FrameLogic.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/StringLoader.h"

#include <algorithm>
#include <cstdio>

namespace quorvel {

// ---- paths ------------------------------------------------------------------

void DropFirstFolder(std::string& path) {
    if (path == "\\") {
        path.clear();
        return;
    }
    const bool rooted = !path.empty() && path[0] == '\\';
    if (rooted) path.erase(0, 1);
    if (!path.empty() && path[0] == '.') path.erase(0, std::min<std::size_t>(4, path.size()));
    const auto bs = path.find('\\');
    if (bs != std::string::npos)
        path = "...\\" + path.substr(bs + 1);
    else
        path.clear();
    if (rooted) path.insert(path.begin(), '\\');
}

std::string ShortenPathToWidth(const std::string& fileName, const std::function<int(const std::string&)>& textWidth,
                               int maxWidth) {
    // Worked in "\" form; a name with "/" gets its separators back at the end.
    const bool slashes = fileName.find('/') != std::string::npos && fileName.find('\\') == std::string::npos;
    std::string name = fileName;
    if (slashes) std::replace(name.begin(), name.end(), '/', '\\');
    auto back = [&](std::string s) {
        if (slashes) std::replace(s.begin(), s.end(), '\\', '/');
        return s;
    };
    const auto cut = name.rfind('\\');
    std::string folder = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    const std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
    std::string drive;
    if (folder.size() >= 2 && folder[1] == ':') {
        drive = folder.substr(0, 2);
        folder.erase(0, 2);
    }
    while (!drive.empty() || !folder.empty()) {
        if (textWidth(back(drive + folder + file)) <= maxWidth) break;
        if (folder == "\\...\\") {
            drive.clear();
            folder = "...\\";
        } else if (!folder.empty()) {
            DropFirstFolder(folder);
        } else {
            drive.clear();
        }
    }
    return back(drive + folder + file);
}

// ---- file dialogs -----------------------------------------------------------

namespace {

std::string programEntry(int type, bool& replaces) {
    replaces = false;
    switch (type) {
    case 7: return "Program Files (*.qpg)|*.qpg|Program Files (*.qph)|*.qph|";
    case 8: return "Program Files (*.qpd)|*.qpd|";
    case 43: replaces = true; return "Program Files (*.qpb)|*.qpb|LX105 Files (*.bin)|*.bin|";
    case 44: return "Program Files (*.qpa)|*.qpa|";
    case 52: return "Program Files (*.qpc)|*.qpc|";
    case 53: return "Program Files (*.qph)|*.qph|Program Files (*.qpg)|*.qpg|";
    case 54: return "Program Files (*.qpf)|*.qpf|";
    case 60: replaces = true; return "Configuration Files (*.xml)|*.xml|";
    case 63: return "Program Files (*.qpe)|*.qpe|";
    case 64: replaces = true; return "Operating System Files (*.obj)|*.obj|";
    case 66: return "Program Files (*.qpmnv)|*.qpmnv|";
    case 67: return "Program Files (*.qpaw)|*.qpaw|";
    default: return {};
    }
}

}  // namespace

std::string OpenDialogFilter(TOvsDevType stationType, bool showObj, bool showWire) {
    const int t = static_cast<int>(stationType);
    std::string common = "Program Files (*.dld)|*.dld|";
    if (showWire) {
        if (t == 8) common += "Wiring Files (*.qzd)|*.qzd|";
        else if (t == 7 || t == 53) common += "Wiring Files (*.qzg)|*.qzg|";
    }
    if (showObj) {
        common += "Datalogger Operating System Files (*.obj)|*.obj|";
        if (t == 63) common += "Daughter Card OBJ Files (*.iobj)|*.iobj|";
    }
    common += "All Files (*.*)|*.*|";
    bool replaces = false;
    const std::string entry = programEntry(t, replaces);
    return replaces ? entry : entry + common;
}

std::string SaveDialogFilter(TOvsDevType stationType, bool showObj, bool showWire) {
    const int t = static_cast<int>(stationType);
    std::string common = "Program Files (*.dld)|*.dld|All Files (*.*)|*.*|";
    if (showObj) common += "Datalogger Operating System Files (*.obj)|*.obj|";
    if (showWire) {
        if (t == 5) common += "Wiring Files (*.qzd)|*.qzd|";
        else if (t == 7 || t == 53) common += "Wiring Files (*.qzg)|*.qzg|";
    }
    bool replaces = false;
    const std::string entry = programEntry(t, replaces);
    return (replaces && t != 43) ? entry : entry + common;
}

bool OpenDialogSingleFile(TOvsDevType stationType) {
    const int t = static_cast<int>(stationType);
    return t == 60 || t == 64;
}

std::vector<std::pair<std::string, std::string>> FilterEntries(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < filter.size()) {
        const auto bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
    return out;
}

std::string FilterExtension(const std::string& filter, int filterIndex) {
    const auto entries = FilterEntries(filter);
    if (filterIndex < 1 || filterIndex > static_cast<int>(entries.size())) return {};
    const std::string& pattern = entries[static_cast<std::size_t>(filterIndex - 1)].second;
    const auto dot = pattern.find('.');
    if (dot == std::string::npos) return {};
    std::string ext = pattern.substr(dot);
    ext.erase(std::remove(ext.begin(), ext.end(), '*'), ext.end());
    return ext == "." ? std::string() : ext;
}

std::string AddFilterExtension(const std::string& fileName, const std::string& filter, int filterIndex) {
    const auto sep = fileName.find_last_of("/\\");
    const std::string base = sep == std::string::npos ? fileName : fileName.substr(sep + 1);
    if (base.find('.') != std::string::npos) return fileName;
    return fileName + FilterExtension(filter, filterIndex);
}

std::string NewFolderName(const std::string& parent, const std::function<bool(const std::string&)>& exists) {
    std::string p = parent;
    if (!p.empty() && p.back() != '/') p += '/';
    std::string candidate = p + "NewFolder";
    for (int n = 2; exists(candidate); ++n) candidate = p + "NewFolder_" + std::to_string(n);
    return candidate;
}

// ---- progress and activity --------------------------------------------------

std::string ProgressLabelText(std::int32_t progress, std::int32_t maxProgress, const std::string& endingText) {
    return std::to_string(progress) + " of " + std::to_string(maxProgress) + " " + endingText;
}

std::string ActivityProgressText(std::uint32_t current, std::uint32_t total, const std::string& units) {
    std::string fmt = GetTranslatedString("OUTOF", "ActivityForm", "%d out of %d %s");
    // The format's own three fields, filled in order.
    const std::string values[3] = {std::to_string(current), std::to_string(total), units};
    std::string out;
    int field = 0;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size() && (fmt[i + 1] == 'd' || fmt[i + 1] == 's') && field < 3) {
            out += values[field++];
            ++i;
        } else {
            out += fmt[i];
        }
    }
    return out;
}

int ActivityGaugePercent(std::uint32_t current, std::uint32_t total) {
    const std::uint64_t t = total == 0 ? 1 : total;
    return static_cast<int>(static_cast<std::uint64_t>(current) * 100 / t);
}

std::string BytesPerSecText(std::int32_t bps) { return FormatFloat(",0  Bps", bps); }
std::string RecsPerSecText(std::int32_t rps) { return FormatFloat(",0  rps", rps); }

namespace {
std::string hms(const char* fmt, int h, int m, int s) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, h, m, s);
    return buf;
}
}  // namespace

std::string TimeLeftText(int h, int m, int s) { return hms("Time Left: %.2d:%.2d:%.2d", h, m, s); }
std::string ElapsedTimeText(int h, int m, int s) { return hms("Elapsed Time: %.2d:%.2d:%.2d", h, m, s); }

// ---- run, stop and restart options ------------------------------------------

TRunChoice RunOptionsAction(bool runNowChecked, bool runNowEnabled, bool radiosEnabled, bool eraseChosen,
                            bool runOnPowerUp) {
    TRunChoice c;
    c.RunOnPowerUp = runOnPowerUp;
    const bool runNow = runNowChecked && runNowEnabled;
    if (!runNow)
        c.Action = runOnPowerUp ? 2 : -1;
    else if (radiosEnabled && eraseChosen)
        c.Action = runOnPowerUp ? 13 : 14;
    else
        c.Action = runOnPowerUp ? 1 : 10;
    if (c.Action == 1 || c.Action == 10)
        c.MsgStr = GetTranslatedString(
            "LOOSEDATA2", "RunOptionsForm",
            "All internal data for this datalogger will be erased\r      Are you sure that you wish to proceed?");
    else if (c.Action == 13 || c.Action == 14)
        c.MsgStr = GetTranslatedString("LOOSEDARDNDATA2", "RunOptionsForm",
                                       "All internal data and card data files for this datalogger will be "
                                       "erased.\r                    Are you sure that you wish to proceed?");
    return c;
}

bool RunOptionsCardType(TOvsDevType type) {
    const int t = static_cast<int>(type);
    return t == 7 || t == 8 || t == 53;
}

TRestartChoice RestartOptionsAction(bool restartChecked, bool eraseChosen, bool runOnPowerUp,
                                    const std::string& programName) {
    TRestartChoice c;
    c.RunOnStart = runOnPowerUp;
    c.RunNow = restartChecked;
    c.ProgramName = programName;
    if (!c.RunNow) {
        c.Action = 2;
        if (!c.RunOnStart) c.ProgramName.clear();
    } else if (eraseChosen) {
        c.Action = c.RunOnStart ? 13 : 14;
    } else {
        c.Action = 12;
        if (!c.RunOnStart) c.ProgramName.clear();
    }
    return c;
}

}  // namespace quorvel
