// Data-file headers: the type of an existing data file and whether its
// header matches the header a writer would write.
#pragma once

#include "qel/core/strings.h"

#include <cstdio>

namespace Qel {

enum DataFileType : uint32 {
  data_file_unknown = 0,
  data_file_tqaci1 = 1,
  data_file_tqa5 = 2,
  data_file_tqb1 = 3,
  data_file_tqb2 = 4,
  data_file_tqb3 = 5,
  data_file_qelxml = 6,
  data_file_csv = 7,
  data_file_printable = 8,
  data_file_binary = 9,
};

const char* get_data_file_type_name(uint32 code);
// From the file's first 1024 bytes; data_end (may be null) receives the
// file's length, or for an XML data file the position of its closing
// "</data>" tag when that lies in the last 1024 bytes.
uint32 detect_data_file_type(std::FILE* file, uint64* data_end);
// -1 when the file cannot be opened.
int32 detect_data_file_type(const char* file_name, uint64* data_end);

// 1 no difference, 2 an identity field differs, 3 station, table, units or
// process differ, 0 both types unknown, -1 no file, -2 another type, -3
// incompatible, -4 unsupported type, -5 the file reached the size limit.
int32 check_data_file_header(const char* file_name, uint32 expected_type,
                             const void* target_header, uint32 target_length, uint64* data_end,
                             StrAsc* message, int64 size_limit);
int32 compare_tqaci1_header(std::FILE* existing, const void* target, uint32 target_length,
                            StrAsc* message);
int32 compare_tqa5_header(std::FILE* existing, const void* target, uint32 target_length,
                          StrAsc* message);
int32 compare_tqb1_header(std::FILE* existing, const void* target, uint32 target_length,
                          StrAsc* message);
int32 compare_qelxml_header(std::FILE* existing, const void* target, uint32 target_length,
                            StrAsc* message);
// The text from "<head" to the end of "</head>", read from the file's
// current position. Throws MsgExcept "Unable to parse the XML header in the
// file" when the file ends first.
void read_qelxml_head(StrAsc& head, std::FILE* file);

}  // namespace Qel
