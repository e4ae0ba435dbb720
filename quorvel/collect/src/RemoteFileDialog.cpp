#include "quorvel/collect/RemoteFileDialog.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelDebug.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"
#include "quorvel/client/StringLoader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace quorvel {

char TRemotePathSyntax::Separator = '\\';
std::string TRemotePathSyntax::DriveDelimiter = ":";

namespace {

constexpr std::size_t kRfMinElement = 12;   // name count, type, attribute count
constexpr std::size_t kRfMinDisc = 24;      // name count, type, two sizes

std::string RfTrim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string RfText(std::string_view key, const std::string& english) {
    return GetTranslatedString(key, "RemoteFileDialog", english);
}

std::string RfTimeText(std::int64_t ns) { return FormatDateTime("c", LgrDateToDateTime(ns)); }

// The order of two rows by a column (-1 name, 0 size, 1 type, 2 modified,
// 3 created, 4 attributes): sizes and times by their values when both cells
// hold one, else the cell texts without regard to case.
bool RfLess(int column, const TElementRecord& a, const TElementRecord& b) {
    switch (column) {
        case 0:
            if (!a.fileSize.empty() && !b.fileSize.empty()) return a.size < b.size;
            return text::less(a.fileSize, b.fileSize);
        case 1:
            return text::less(a.elemTypeStr, b.elemTypeStr);
        case 2:
            if (!a.LastWriteTime.empty() && !b.LastWriteTime.empty()) return a.lastWrite < b.lastWrite;
            return text::less(a.LastWriteTime, b.LastWriteTime);
        case 3:
            if (!a.CreationTime.empty() && !b.CreationTime.empty()) return a.created < b.created;
            return text::less(a.CreationTime, b.CreationTime);
        case 4:
            return text::less(a.attributes, b.attributes);
        default:
            return text::less(a.elemName, b.elemName);
    }
}

}  // namespace

// ---- path syntax ---------------------------------------------------------------------------------

void TRemotePathSyntax::SetFrom(const std::string& folder) {
    if (folder.find('\\') != std::string::npos) {
        Separator = '\\';
        DriveDelimiter = ":";
    } else if (folder.find('/') != std::string::npos) {
        Separator = '/';
        DriveDelimiter.clear();
    }
}

std::string TRemotePathSyntax::WithSeparator(const std::string& path) {
    if (!path.empty() && path.back() == Separator) return path;
    return path + Separator;
}

std::string TRemotePathSyntax::FolderPart(const std::string& path) {
    std::string delims(1, Separator);
    delims += DriveDelimiter;
    const auto cut = path.find_last_of(delims);
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string TRemotePathSyntax::NamePart(const std::string& path) { return path.substr(FolderPart(path).size()); }

std::string TRemotePathSyntax::Extension(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos) return {};
    std::string delims(1, Separator);
    delims += DriveDelimiter;
    if (path.find_first_of(delims, dot) != std::string::npos) return {};
    return path.substr(dot);
}

std::string TRemotePathSyntax::ChangeExtension(const std::string& path, const std::string& ext) {
    return path.substr(0, path.size() - Extension(path).size()) + ext;
}

// ---- element decoding ------------------------------------------------------------------------------

bool TRemoteFileModel::ReadElements(TQelStream& msg, std::vector<TElementRecord>& out) {
    if (msg.Remaining() < 4) return false;
    const std::uint32_t count = msg.readUInt31();
    if (count > msg.Remaining() / kRfMinElement) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t nameLen = msg.readUInt31();
        if (nameLen > msg.Remaining()) return false;
        TElementRecord e;
        e.elemName = msg.readAsciiStringLen(nameLen);
        e.elemType = msg.readUInt31();
        e.elemTypeStr = e.elemType == 1 ? RfText("DIR", "Directory") : RfText("FL", "File");
        const std::uint32_t attrs = msg.readUInt31();
        if (msg.cmpEnd() > 0 || attrs > msg.Remaining() / 8) return false;
        bool ended = false;
        for (std::uint32_t a = 0; a < attrs && !ended; ++a) {
            const std::uint32_t id = msg.readUInt31();
            const std::uint32_t len = msg.readUInt31();
            if (len > msg.Remaining()) return false;
            switch (id) {
            case 1:
                if (msg.readBool()) e.attributes = RfText("READONLY", "R");
                else e.attributes += RfText("READWRITE", "RW");
                break;
            case 2: e.isHidden = msg.readBool(); break;
            case 3: e.isSystem = msg.readBool(); break;
            case 4: e.isTemporary = msg.readBool(); break;
            case 5:
                e.created = msg.readInt8();
                e.CreationTime = RfTimeText(e.created);
                break;
            case 6: e.LastAccessTime = RfTimeText(msg.readInt8()); break;
            case 7:
                e.lastWrite = msg.readInt8();
                e.LastWriteTime = RfTimeText(e.lastWrite);
                break;
            case 8:
                e.size = msg.readInt8();
                if (e.size > 0) e.fileSize = FormatNumber("%n ", static_cast<double>(e.size) / 1000.0) + RfText("KBYTES", " KB");
                break;
            default:
                msg.SetPosition(msg.Position() + len);
                ended = true;
                break;
            }
            if (msg.cmpEnd() > 0) return false;
        }
        out.push_back(std::move(e));
        if (ended) {
            msg.SetPosition(msg.Size());
            return true;
        }
    }
    return true;
}

bool TRemoteFileModel::PassesFilter(const std::string& name, const std::string& pattern) {
    if (pattern == "*.*") return true;
    const std::string ext = text::fold(TRemotePathSyntax::Extension(name));
    return !ext.empty() && text::fold(pattern).find(ext) != std::string::npos;
}

// ---- the session ---------------------------------------------------------------------------------------

TRemoteFileModel::TRemoteFileModel() = default;
TRemoteFileModel::~TRemoteFileModel() = default;

void TRemoteFileModel::Say(const std::string& text) {
    if (OnMessage) OnMessage(text);
}

void TRemoteFileModel::Changed() {
    if (OnChanged) OnChanged();
}

void TRemoteFileModel::Start(TServerConnection& connection) {
    // Filters: descriptions in the box, patterns in the list.
    FilterDescriptions.clear();
    filters.clear();
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= Filter.size() && !Filter.empty()) {
        const auto bar = Filter.find('|', start);
        parts.push_back(Filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FilterDescriptions.push_back(parts[i]);
        filters.push_back(parts[i + 1]);
    }
    currFilter = FilterIndex >= 0 && std::size_t(FilterIndex) < filters.size()
                     ? text::fold(filters[std::size_t(FilterIndex)])
                     : "*.*";
    const std::string first = FileName.substr(0, FileName.find_first_of("\r\n"));
    auto cut = first.rfind('\\');
    if (cut == std::string::npos) cut = first.rfind('/');
    CurrDir = cut == std::string::npos ? std::string() : first.substr(0, cut + 1);
    FServer.reset(TQelOrvaneProxy::Create_via_clone(connection.ServerProxy()));
    FServer->OnLogonAck = [this](std::uint32_t, bool, bool) {
        if (FServer) FServer->ListDiscsCmd(++FTransNum);
    };
    FServer->OnListDiscsAck = [this](std::uint32_t, TQelMsg* msg) { OnDiscs(msg); };
    FServer->OnListDirectoryFilesAck = [this](std::uint32_t, std::uint32_t outcome, TQelMsg* msg) {
        OnListing(outcome, msg);
    };
    FServer->OnCreateDirectoryAck = [this](std::uint32_t, std::uint32_t outcome, TQelMsg* msg) {
        OnFolderMade(outcome, msg);
    };
    FRoute = TRoute::First;
    List(CurrDir);
}

void TRemoteFileModel::List(const std::string& path, bool parent) {
    if (FServer) FServer->ListDirectoryFilesCmd(++FTransNum, path, parent);
}

void TRemoteFileModel::OnDiscs(TQelMsg* msg) {
    if (!msg) return;
    std::uint32_t count = msg->Remaining() >= 4 ? msg->readUInt31() : 0;
    if (count > msg->Remaining() / kRfMinDisc) count = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        TDriveRecord d;
        const std::uint32_t len = msg->readUInt31();
        if (len > msg->Remaining()) break;
        d.rootPath = msg->readAsciiStringLen(len);
        d.DriveType = msg->readUInt31();
        d.driveSize = msg->readInt8();
        d.driveFreeSpace = msg->readInt8();
        if (msg->cmpEnd() > 0) break;
        DriveList.push_back(d);
    }
    RebuildFolderBox();
    List(CurrDir);
    DebugTrace("-------------currDir--- = " + CurrDir);
    Changed();
}

void TRemoteFileModel::RebuildFolderBox() {
    const char sep = TRemotePathSyntax::Separator;
    std::vector<std::string> parts;
    std::string piece;
    const std::string dir = TRemotePathSyntax::WithSeparator(CurrDir);
    for (char ch : dir) {
        if (ch == sep) {
            parts.push_back(piece);
            piece.clear();
        } else {
            piece += ch;
        }
    }
    FolderBox.clear();
    FolderBoxSelected = -1;
    for (auto& d : DriveList) {
        FolderBox.push_back({d.rootPath, 0, 0});
        if (parts.empty() || text::fold(d.rootPath) != text::fold(parts[0]) + sep) continue;
        FolderBoxSelected = static_cast<int>(FolderBox.size()) - 1;
        int depth = 1;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (parts[i].empty()) continue;
            FolderBox.push_back({parts[i], 1, depth++});
            FolderBoxSelected = static_cast<int>(FolderBox.size()) - 1;
        }
    }
}

void TRemoteFileModel::OnListing(std::uint32_t outcome, TQelMsg* msg) {
    if (!msg) return;
    if (FRoute == TRoute::Exists) {
        FilesThatExist.clear();
        if (outcome == 1) {
            CurrDir = msg->readAsciiString();
            std::vector<TElementRecord> elements;
            ReadElements(*msg, elements);
            const std::string dir = TRemotePathSyntax::WithSeparator(CurrDir);
            for (auto& e : elements) {
                if (e.elemType != 2) continue;
                for (auto& chosen : FilesSelected)
                    if (text::same(dir + e.elemName, chosen)) FilesThatExist.push_back(chosen);
            }
        }
        Closed = ClosedOk = true;
        FServer.reset();
        Changed();
        return;
    }
    if (FRoute == TRoute::First) {
        if (outcome == 1) {
            FRoute = TRoute::Normal;
            CurrDir = msg->readAsciiString();
            TRemotePathSyntax::SetFrom(CurrDir);
            ElementToSelect.clear();
            FileNameBox.clear();
            if (FServer) FServer->ListDiscsCmd(++FTransNum);
        } else if (outcome == 2) {
            Say("The path specified does not exist.");
        } else if (outcome == 3) {
            Say("The path specifed does not identify a directory");
        }
        return;
    }
    if (outcome == 1) {
        sortColumn = -1;
        if (!testPath.empty()) FileNameBox.clear();
        Rows.clear();
        Selection.clear();
        CurrDir = msg->readAsciiString();
        RebuildFolderBox();
        std::vector<TElementRecord> elements;
        ReadElements(*msg, elements);
        for (auto& e : elements) {
            if (e.isHidden || e.isSystem || e.isTemporary || e.elemName == "." || e.elemName == "..") continue;
            if (e.elemType == 1 || PassesFilter(e.elemName, currFilter)) Rows.push_back(std::move(e));
        }
        std::stable_sort(Rows.begin(), Rows.end(), [this](const TElementRecord& a, const TElementRecord& b) {
            const bool less = text::less(a.elemName, b.elemName);
            return sortForward ? less : text::less(b.elemName, a.elemName);
        });
        if (TypeOrder)
            std::stable_sort(Rows.begin(), Rows.end(), [this](const TElementRecord& a, const TElementRecord& b) {
                return RfLess(1, sortForward ? a : b, sortForward ? b : a);
            });
    } else if (!testPath.empty()) {
        // The typed path is no folder: it names the file.
        CurrDir = TRemotePathSyntax::FolderPart(testPath);
        FileNameBox = testPath.rfind(CurrDir, 0) == 0 ? testPath.substr(CurrDir.size()) : testPath;
        testPath.clear();
        FinishSelection();
        return;
    } else if (outcome == 2) {
        Say(CurrDir + RfText("STR_NotExist", " does not exist."));
    } else if (outcome == 3) {
        Say(CurrDir + RfText("STR_NotDirectory", "is not a directory."));
    }
    LastAction = TSelectAction::typed;
    if (!ElementToSelect.empty()) {
        for (std::size_t i = 0; i < Rows.size(); ++i)
            if (Rows[i].elemName == ElementToSelect) Selection.push_back(i);
        LastAction = TSelectAction::ItemSelected;
    }
    testPath.clear();
    Changed();
}

void TRemoteFileModel::OnFolderMade(std::uint32_t outcome, TQelMsg* msg) {
    if (outcome == 1) {
        List(CurrDir);
        return;
    }
    const std::string reason = msg ? msg->readAsciiString() : std::string();
    Say(RfText("STR_UnableToCreateDir", "Unable to Create Directory") + "\n" + reason);
}

// ---- user input ---------------------------------------------------------------------------------------------

void TRemoteFileModel::DoubleClick(std::size_t row) {
    if (row >= Rows.size()) return;
    if (Rows[row].elemType == 2) {
        Selection = {row};
        FileNameBox = Rows[row].elemName;
        FinishSelection();
    } else {
        List(TRemotePathSyntax::WithSeparator(CurrDir) + Rows[row].elemName);
    }
}

void TRemoteFileModel::SelectRows(const std::vector<std::size_t>& rows) {
    Selection = rows;
    LastAction = TSelectAction::ItemSelected;
    std::vector<std::string> files;
    for (std::size_t r : rows)
        if (r < Rows.size() && Rows[r].elemType == 2) files.push_back(Rows[r].elemName);
    if (files.size() >= 2) {
        FileNameBox.clear();
        for (auto& f : files) FileNameBox += (FileNameBox.empty() ? "\"" : " \"") + f + "\"";
    } else if (files.size() == 1) {
        FileNameBox = files[0];
    }
    Changed();
}

void TRemoteFileModel::TypeFileName(const std::string& text) {
    FileNameBox = text;
    LastAction = TSelectAction::typed;
}

void TRemoteFileModel::ChooseFolderEntry(std::size_t index) {
    if (index >= FolderBox.size()) return;
    // The entry and the entries above it with smaller indentation.
    std::vector<std::string> path{FolderBox[index].text};
    int indent = FolderBox[index].indent;
    for (std::size_t i = index; i-- > 0 && indent > 0;) {
        if (FolderBox[i].indent < indent) {
            path.insert(path.begin(), FolderBox[i].text);
            indent = FolderBox[i].indent;
        }
    }
    std::string dir;
    for (auto& p : path) dir = TRemotePathSyntax::WithSeparator(dir + p);
    List(dir);
}

void TRemoteFileModel::EnterFolder(const std::string& text) { List(text); }

void TRemoteFileModel::ChooseFilter(int index) {
    if (index < 0 || std::size_t(index) >= filters.size()) return;
    FilterIndex = index;
    currFilter = text::fold(filters[std::size_t(index)]);
    List(CurrDir);
}

void TRemoteFileModel::UpOneLevel() { List(CurrDir, true); }

void TRemoteFileModel::NewFolder(const std::string& name) {
    if (name.empty() || !FServer) return;
    ElementToSelect = name;
    FServer->CreateDirectoryCmd(++FTransNum, TRemotePathSyntax::WithSeparator(CurrDir) + name);
}

void TRemoteFileModel::Refresh() { List(CurrDir); }

void TRemoteFileModel::Open() {
    if (LastAction == TSelectAction::ItemSelected && !Selection.empty() && Selection.front() < Rows.size() &&
        Rows[Selection.front()].elemType == 1) {
        DoubleClick(Selection.front());
        return;
    }
    const std::string t = RfTrim(FileNameBox);
    testPath.clear();
    if (t.find(":\\") != std::string::npos) {
        testPath = t;
    } else if (!t.empty() && t[0] == '\\') {
        const auto colon = CurrDir.find(':');
        testPath = (colon == std::string::npos ? std::string() : CurrDir.substr(0, colon + 1)) + t;
    } else if (!t.empty() && t[0] == '/') {
        testPath = t;
    } else if (!t.empty()) {
        // A relative name is tried as a folder only when the server computer is
        // this one and the folder exists here.
        const std::string candidate = TRemotePathSyntax::WithSeparator(CurrDir) + t;
        std::error_code ec;
        if (std::filesystem::is_directory(candidate, ec)) testPath = candidate;
    }
    if (!testPath.empty())
        List(testPath);
    else if (!t.empty())
        FinishSelection();
}

void TRemoteFileModel::FinishSelection() {
    FilesSelected.clear();
    std::vector<std::string> names;
    std::size_t i = 0;
    const std::string& box = FileNameBox;
    while (i < box.size()) {
        while (i < box.size() && (box[i] == '"' || box[i] == ' ')) ++i;
        if (i >= box.size()) break;
        const auto end = box.find('"', i);
        names.push_back(box.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end == std::string::npos ? box.size() : end + 1;
        if (!MultiSelect) break;
    }
    for (auto& n : names) {
        std::string name = RfTrim(n);
        if (!ForcedExtension.empty() && TRemotePathSyntax::Extension(name) != ForcedExtension)
            name = TRemotePathSyntax::ChangeExtension(name, ForcedExtension);
        FilesSelected.push_back(TRemotePathSyntax::WithSeparator(CurrDir) + name);
    }
    FRoute = TRoute::Exists;
    List(CurrDir);
}

void TRemoteFileModel::SortBy(int column) {
    if (column == sortColumn) sortForward = !sortForward;
    sortColumn = column;
    const bool forward = sortForward;
    std::stable_sort(Rows.begin(), Rows.end(), [column, forward](const TElementRecord& a, const TElementRecord& b) {
        return forward ? RfLess(column, a, b) : RfLess(column, b, a);
    });
    Changed();
}

}  // namespace quorvel
