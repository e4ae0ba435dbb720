// Picking file names on the server computer: TRemoteFileModel holds what the
// "Select File" window shows (discs, the folder path, the listed elements,
// the filter) and does what its controls ask, each listing, disc list and
// new folder a request over a server session of its own. The window is a
// thin view over it; the model opens nothing and reads no file, it returns
// the chosen names and which of them exist.
#pragma once

#include "quorvel/client/OrvaneProxies.h"
#include "quorvel/client/ServerConnection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

// The path syntax of the server computer, shared by every dialog of the
// program: set by the first listing of a window.
struct TRemotePathSyntax {
    static char Separator;       // '\\' or '/'
    static std::string DriveDelimiter;  // ":" or empty
    static void Reset() { Separator = '\\', DriveDelimiter = ":"; }
    static void SetFrom(const std::string& folder);
    static std::string WithSeparator(const std::string& path);
    static std::string FolderPart(const std::string& path);   // up to and including the last separator
    static std::string NamePart(const std::string& path);
    static std::string Extension(const std::string& path);    // from the last "." or empty
    static std::string ChangeExtension(const std::string& path, const std::string& ext);
};

struct TDriveRecord {
    std::string rootPath;
    std::uint32_t DriveType = 0;
    std::int64_t driveSize = 0, driveFreeSpace = 0;
};

struct TElementRecord {
    std::string elemName;
    std::uint32_t elemType = 0;  // 1 folder, 2 file
    std::string elemTypeStr, CreationTime, LastAccessTime, LastWriteTime, fileSize, attributes;
    bool isHidden = false, isSystem = false, isTemporary = false;
    std::int64_t size = 0;   // bytes, for sorting
    std::int64_t created = 0, lastWrite = 0;  // server times, for sorting (when their text is set)
};

// One entry of the folder box.
struct TFolderEntry {
    std::string text;
    int image = 0;   // 0 disc, 1 folder
    int indent = 0;
};

class TRemoteFileModel {
public:
    enum class TSelectAction { ItemSelected, typed };

    TRemoteFileModel();
    ~TRemoteFileModel();
    TRemoteFileModel(const TRemoteFileModel&) = delete;
    TRemoteFileModel& operator=(const TRemoteFileModel&) = delete;

    // Decodes the element list of a 910 reply; an element with an unknown
    // attribute ends the listing after it. False when the message does not
    // hold what its counts promise (the elements read so far are kept).
    static bool ReadElements(TQelStream& msg, std::vector<TElementRecord>& out);
    // "*.DAT" lists B.DA and not A.DATA: the extension must occur in the
    // pattern, both without regard to case.
    static bool PassesFilter(const std::string& name, const std::string& pattern);

    // ---- the window's inputs ---------------------------------------------------------
    std::string FileName, Filter, ForcedExtension;
    int FilterIndex = 0;
    bool MultiSelect = false;

    // Clones the server session and asks for the first listing.
    void Start(TServerConnection& connection);
    void DoubleClick(std::size_t row);
    void SelectRows(const std::vector<std::size_t>& rows);
    void TypeFileName(const std::string& text);
    void ChooseFolderEntry(std::size_t index);
    void EnterFolder(const std::string& text);
    void ChooseFilter(int index);
    void UpOneLevel();
    void NewFolder(const std::string& name);
    void Refresh();
    void Open();
    void SortBy(int column);   // -1 name, 0 size, 1 type, 2 modified, 3 created, 4 attributes
    // Set by the window for the icon, small-icon and list views: each listing
    // is then ordered by the type column (folders before files).
    bool TypeOrder = false;

    // ---- what the window shows ---------------------------------------------------------
    std::string CurrDir;
    std::vector<TDriveRecord> DriveList;
    std::vector<TFolderEntry> FolderBox;
    int FolderBoxSelected = -1;
    std::vector<TElementRecord> Rows;
    std::vector<std::string> FilterDescriptions, filters;
    std::string currFilter = "*.*";
    std::string FileNameBox;
    std::vector<std::size_t> Selection;
    TSelectAction LastAction = TSelectAction::typed;
    int sortColumn = -1;
    bool sortForward = true;

    // ---- results -----------------------------------------------------------------------
    std::vector<std::string> FilesSelected, FilesThatExist;
    bool Closed = false, ClosedOk = false;

    std::function<void(const std::string& text)> OnMessage;
    std::function<void()> OnChanged;

private:
    enum class TRoute { First, Normal, Exists };
    void List(const std::string& path, bool parent = false);
    void OnListing(std::uint32_t outcome, TQelMsg* msg);
    void OnDiscs(TQelMsg* msg);
    void OnFolderMade(std::uint32_t outcome, TQelMsg* msg);
    void RebuildFolderBox();
    void FinishSelection();
    void Changed();
    void Say(const std::string& text);

    std::unique_ptr<TQelOrvaneProxy> FServer;
    std::uint32_t FTransNum = 0;
    TRoute FRoute = TRoute::First;
    std::string ElementToSelect, testPath;
};

}  // namespace quorvel
