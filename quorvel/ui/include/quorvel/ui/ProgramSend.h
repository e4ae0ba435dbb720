// The program send dialog's rules without widgets: the file type of an
// extension, the stations a file may go to, the radio texts, the run
// options' file-control action, the route a send takes, and compressing a
// program file (indents, apostrophe comments and empty lines removed).
#pragma once

#include "quorvel/client/DeviceSupport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel {

// The file type and the extra type of a file's extension (without case);
// 0 when the extension is not a program file's.
struct TSendFileType {
    TOvsDevType fileType = TOvsDevType::ldiNull;
    TOvsDevType extraType = TOvsDevType::ldiNull;
};
TSendFileType SendFileTypeFor(std::string_view extension);
// ".qzd" and ".qzg" (without case).
bool IsWiringFile(std::string_view extension);
// The extension with its dot, "" when there is none.
std::string SendFileExtension(const std::string& fileName);

// The stations, in map order, that a file of this type may go to.
std::vector<std::string> SendDestinations(const TSendFileType& type,
                                          const std::vector<std::pair<std::string, TOvsDevType>>& stations);

// The keep and erase radio texts for a device type; false when the type
// leaves them as they are.
bool SendRadioTexts(TOvsDevType type, std::string* keep, std::string* erase);

// The file-control action of the run options; -1 for none.
std::int32_t RunOptionsAction(bool runNow, bool erase, bool runOnPowerUp);
// Types whose card files the dialog erases itself (7, 8, 53): 13 -> 1, 14 -> 10.
bool ErasesCardItself(TOvsDevType type);

// The file-control route: the Run Now box is enabled and the station is not
// of the LX105 family. Every other send takes the program-send route.
bool UsesFileControlRoute(bool runNowEnabled, TOvsDevType stationType);

// A compressed program: the text and both lengths in characters (lines
// joined by CR LF).
struct TCompressedProgram {
    std::vector<std::string> lines;
    std::size_t before = 0;
    std::size_t after = 0;
};
TCompressedProgram CompressProgramLines(const std::vector<std::string>& lines);
// "_str" between the name and its extension.
std::string CompressedFileName(const std::string& fileName);
// 100 - round(10000 * after / before) / 100 as the shortest decimal; "0"
// for an empty file.
std::string CompressionPercent(std::size_t before, std::size_t after);
// The information text shown after compressing.
std::string CompressionSummary(const std::string& compressedName, std::size_t before, std::size_t after);

// Reads the file as lines (CR LF, LF or CR), compresses it and writes the
// compressed copy (lines joined by CR LF) through a temporary file. False,
// with the reason, when the file cannot be read or written or is larger
// than kMaxProgramFile.
inline constexpr std::size_t kMaxProgramFile = 64u << 20;
bool CompressProgramFile(const std::string& fileName, std::string* compressedName, TCompressedProgram* result,
                         std::string* error);

}  // namespace quorvel

namespace quorvel {

class TMemIniFile;

// The send dialog's options as the main window keeps them in section
// "DownloadOptions" of its program ini file.
struct TDownloadOptions {
    bool Compress = false;
    bool EraseData = false;
    bool RunNow = true;
    bool RunOnStart = false;
    std::string TargetStation;
};
// Each key defaults to the value already in options.
void LoadDownloadOptions(const TMemIniFile& ini, TDownloadOptions& options);
// Writes the options and saves the file at once; false when it was not saved.
bool SaveDownloadOptions(TMemIniFile& ini, const TDownloadOptions& options);

}  // namespace quorvel
