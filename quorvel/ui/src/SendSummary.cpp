#include "quorvel/ui/SendSummary.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/client/StringLoader.h"

#include <algorithm>
#include <cctype>

namespace quorvel {

namespace {

std::string SsText(const char* key, const char* def) { return GetTranslatedString(key, "FileControlForm", def); }

}  // namespace

const std::string& TSummaryRow::Column(int column) const {
    switch (column) {
    case 1: return runOptions;
    case 2: return size;
    case 3: return modified;
    case 4: return attributes;
    default: return caption;
    }
}

std::string SummaryKilobytes(std::uint32_t size) { return FloatToStr(static_cast<double>(size) / 1000.0); }

TSendSummaryList BuildSendSummary(std::vector<std::string> drives,
                                  const std::function<std::vector<std::string>(const std::string&)>& files,
                                  const std::function<TSummaryFile(const std::string&, const std::string&)>& attributes) {
    if (std::find(drives.begin(), drives.end(), "CPU") == drives.end()) drives.push_back("CPU");
    std::sort(drives.begin(), drives.end());
    TSendSummaryList out;
    for (const std::string& drive : drives) {
        for (const std::string& name : files(drive)) {
            const TSummaryFile f = attributes(drive, name);
            if (name.empty()) {
                out.freeBytes += drive + " Bytes Free: " + SummaryKilobytes(f.size) + " KB  ";
                continue;
            }
            TSummaryRow row;
            row.caption = drive + ":" + name;
            if (f.runNow || f.runOnStart) {
                row.runOptions = f.runNow && f.runOnStart ? SsText("RUNALWAYS", "Run Always")
                                 : f.runNow               ? SsText("RUN_NOWSTR", "Run Now")
                                                          : SsText("RUN_ONSTARTUP", "Run On Power-up");
                if (f.paused) row.runOptions += SsText("STOPPEDSTR", " (Stopped)");
            } else {
                row.runOptions = " ";
            }
            row.selected = f.runNow;
            if (f.size != 0) row.size = SummaryKilobytes(f.size) + SsText("KBYTES", " KB");
            row.modified = f.modified;
            row.attributes = f.readOnly ? SsText("READ_ONLY", "R") : SsText("READ_WRITE", "RW");
            out.rows.push_back(std::move(row));
        }
    }
    return out;
}

void TSummarySort::ColumnClick(int column, std::vector<TSummaryRow>& rows) {
    ColumnToSort = column;
    const bool descending = sameColumn;
    std::stable_sort(rows.begin(), rows.end(), [&](const TSummaryRow& a, const TSummaryRow& b) {
        const int c = text::compare(a.Column(column), b.Column(column));
        return descending ? c > 0 : c < 0;
    });
    sameColumn = column == lastColumn ? !sameColumn : false;
    lastColumn = column;
}

}  // namespace quorvel
