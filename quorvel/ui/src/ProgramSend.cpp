#include "quorvel/ui/ProgramSend.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/client/StringLoader.h"

#include "qel/platform/files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvel {

namespace {

std::string PsEdit(const char* key, const char* def) { return GetTranslatedString(key, "Edit", def); }

std::string PsFill(std::string text, const std::string& value) {
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

TSendFileType SendFileTypeFor(std::string_view extension) {
    using T = TOvsDevType;
    const std::string ext = text::fold(extension);
    if (ext == ".qpa") return {T::ldiLX104, T::ldiNull};
    if (ext == ".qpd" || ext == ".qzd") return {T::ldiLX111, T::ldiNull};
    if (ext == ".qpg" || ext == ".qzg") return {TOvsDevType(53), T::ldiLX117};
    if (ext == ".qph") return {TOvsDevType(53), T::ldiNull};
    if (ext == ".qpc") return {TOvsDevType(52), T::ldiNull};
    if (ext == ".qpb") return {T::ldiLX105, T::ldiNull};
    if (ext == ".qpf") return {TOvsDevType(54), T::ldiNull};
    if (ext == ".qpe") return {TOvsDevType(63), T::ldiNull};
    if (ext == ".dld") return {T::ldiLX103f, T::ldiNull};
    if (ext == ".qpmnv") return {TOvsDevType(66), T::ldiNull};
    if (ext == ".qpaw") return {TOvsDevType(67), T::ldiNull};
    return {};
}

bool IsWiringFile(std::string_view extension) {
    const std::string ext = text::fold(extension);
    return ext == ".qzd" || ext == ".qzg";
}

std::string SendFileExtension(const std::string& fileName) {
    return std::filesystem::path(fileName).extension().string();
}

std::vector<std::string> SendDestinations(const TSendFileType& type,
                                          const std::vector<std::pair<std::string, TOvsDevType>>& stations) {
    std::vector<std::string> kept;
    if (type.fileType == TOvsDevType::ldiNull) return kept;
    for (const auto& [name, stationType] : stations)
        if (stationType == type.fileType || type.fileType == TOvsDevType::ldiLX103f ||
            (type.extraType != TOvsDevType::ldiNull && stationType == type.extraType))
            kept.push_back(name);
    return kept;
}

bool SendRadioTexts(TOvsDevType type, std::string* keep, std::string* erase) {
    const int t = static_cast<int>(type);
    if (t == 7 || t == 8 || t == 53) {
        *keep = GetTranslatedString("KEEPCARDATA", "DownloadForm", "Do not erase the card data files");
        *erase = GetTranslatedString("ERASECARDDATA", "DownloadForm", "Erase all card data files");
        return true;
    }
    if (t == 44 || t == 52 || t == 54 || t == 63 || t == 66 || t == 67) {
        *keep = GetTranslatedString("KEEPTHEDATA", "DownloadForm", "Preserve data if no table changed");
        *erase = GetTranslatedString("ERASETHEDATA", "DownloadForm", "Delete associated data tables");
        return true;
    }
    return false;
}

std::int32_t RunOptionsAction(bool runNow, bool erase, bool runOnPowerUp) {
    if (runNow) {
        if (erase) return runOnPowerUp ? 13 : 14;
        return runOnPowerUp ? 1 : 10;
    }
    return runOnPowerUp ? 2 : -1;
}

bool ErasesCardItself(TOvsDevType type) {
    const int t = static_cast<int>(type);
    return t == 7 || t == 8 || t == 53;
}

bool UsesFileControlRoute(bool runNowEnabled, TOvsDevType stationType) {
    return runNowEnabled && stationType != TOvsDevType::ldiLX105;
}

TCompressedProgram CompressProgramLines(const std::vector<std::string>& lines) {
    TCompressedProgram out;
    auto joined = [](const std::vector<std::string>& v) {
        std::size_t n = 0;
        for (const auto& l : v) n += l.size();
        return v.empty() ? 0 : n + 2 * (v.size() - 1);
    };
    out.before = joined(lines);
    for (const std::string& line : lines) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        std::string kept;
        bool inQuotes = false;
        for (std::size_t i = start; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') inQuotes = !inQuotes;
            else if (c == '\'' && !inQuotes) break;
            kept += c;
        }
        const std::size_t end = kept.find_last_not_of(" \t");
        if (end == std::string::npos) continue;
        kept.erase(end + 1);
        out.lines.push_back(std::move(kept));
    }
    out.after = joined(out.lines);
    return out;
}

std::string CompressedFileName(const std::string& fileName) {
    std::filesystem::path p(fileName);
    const std::string ext = p.extension().string();
    p.replace_filename(p.stem().string() + "_str" + ext);
    return p.string();
}

std::string CompressionPercent(std::size_t before, std::size_t after) {
    // An empty file has nothing to reduce.
    if (before == 0) return "0";
    const double ratio = 10000.0 * static_cast<double>(after) / static_cast<double>(before);
    const double r = std::nearbyint(ratio);   // halves to even in the default rounding mode
    return FloatToStr((10000.0 - r) / 100.0);
}

std::string CompressionSummary(const std::string& compressedName, std::size_t before, std::size_t after) {
    const std::string nl = "\r\n";
    return PsFill(PsEdit("STR_CompFile", "Compressed File:  %s"), compressedName) + nl + nl +
           PsFill(PsEdit("STR_CompSum", "File size before compressing: %s"), std::to_string(before)) + nl + nl +
           PsFill(PsEdit("STR_CompSum1", "File size after compressing: %s"), std::to_string(after)) + nl + nl +
           PsFill(PsEdit("STR_CompSum2", "Size reduced by: %s percent."), CompressionPercent(before, after));
}

bool CompressProgramFile(const std::string& fileName, std::string* compressedName, TCompressedProgram* result,
                         std::string* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    if (ec) {
        *error = "The file " + fileName + " cannot be read.";
        return false;
    }
    if (size > kMaxProgramFile) {
        *error = "The file " + fileName + " is too large to be a program file.";
        return false;
    }
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    if (!in && !in.eof()) {
        *error = "The file " + fileName + " cannot be read.";
        return false;
    }
    const std::string text = all.str();
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    *result = CompressProgramLines(lines);
    std::string body;
    body.reserve(result->after + 2);
    for (const auto& l : result->lines) body += l + "\r\n";
    *compressedName = CompressedFileName(fileName);
    return qel::platform::write_file_atomically(*compressedName, body, 0666, error);
}

}  // namespace quorvel

#include "quorvel/frame/QelIniFile.h"

namespace quorvel {

void LoadDownloadOptions(const TMemIniFile& ini, TDownloadOptions& o) {
    static constexpr const char* kSection = "DownloadOptions";
    o.Compress = ini.ReadBool(kSection, "Compress", o.Compress);
    o.EraseData = ini.ReadBool(kSection, "EraseData", o.EraseData);
    o.RunNow = ini.ReadBool(kSection, "RunNow", o.RunNow);
    o.RunOnStart = ini.ReadBool(kSection, "RunOnStart", o.RunOnStart);
    o.TargetStation = ini.ReadString(kSection, "TargetStation", o.TargetStation);
}

bool SaveDownloadOptions(TMemIniFile& ini, const TDownloadOptions& o) {
    static constexpr const char* kSection = "DownloadOptions";
    ini.WriteBool(kSection, "Compress", o.Compress);
    ini.WriteBool(kSection, "EraseData", o.EraseData);
    ini.WriteBool(kSection, "RunNow", o.RunNow);
    ini.WriteBool(kSection, "RunOnStart", o.RunOnStart);
    ini.WriteString(kSection, "TargetStation", o.TargetStation);
    return ini.UpdateFile();
}

}  // namespace quorvel
