// The "Program File Summary" window without widgets: the rows of the
// logger's files (run options, size, date, attributes), the free space of
// each drive and the sort of the list by a column.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

struct TSummaryFile {
    bool runNow = false, runOnStart = false, readOnly = false, paused = false;
    std::uint32_t size = 0;
    std::string modified;
};

struct TSummaryRow {
    std::string caption;   // drive + ":" + name
    std::string runOptions, size, modified, attributes;
    bool selected = false;   // the file set to run now
    const std::string& Column(int column) const;
};

struct TSendSummaryList {
    std::vector<TSummaryRow> rows;
    std::string freeBytes;   // "CPU Bytes Free: 12.5 KB  CRD Bytes Free: ..."
};

// drives: the station's drive list ("CPU" is added when missing, then the
// list is sorted); files(drive): its file list, an empty line standing for
// the drive itself; attributes(drive, name): the file's attributes.
TSendSummaryList BuildSendSummary(std::vector<std::string> drives,
                                  const std::function<std::vector<std::string>(const std::string&)>& files,
                                  const std::function<TSummaryFile(const std::string&, const std::string&)>& attributes);

// A size in kilobytes as the summary writes it: size / 1000 as the shortest
// decimal, in the user's number format.
std::string SummaryKilobytes(std::uint32_t size);

// The list's sort state: a click on a header sorts by that column,
// ascending, and a second click on the same column flips the order.
class TSummarySort {
public:
    void ColumnClick(int column, std::vector<TSummaryRow>& rows);
    int ColumnToSort = 0;

private:
    int lastColumn = 0;
    bool sameColumn = false;
};

}  // namespace quorvel
