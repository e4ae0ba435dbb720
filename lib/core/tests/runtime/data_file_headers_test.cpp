#include "qel/core/data_file_headers.h"
#include "qel/core/exceptions.h"
#include "qel/core/file_utils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

const std::string samples = "tests/runtime/data/datafiles/";

TEST(DataFileTypes, DetectionOverTheSamples) {
  struct Case {
    const char* file;
    int32 type;
    uint64 data_end;  // the file's length unless an XML data tag is found
  };
  const Case cases[] = {
      {"tqaci1.dat", 1, 89},        {"tqa5.dat", 2, 195},       {"tqa5_spaces.dat", 2, 198},       {"tqb1.dat", 3, 170},
      {"tqb2.dat", 4, 30},          {"tqb3.dat", 5, 30},        {"qelxml.dat", 6, 1988},
      {"qelxml_open.dat", 6, 127},  {"csv_quoted.dat", 7, 30},  {"csv_plain.dat", 7, 10},
      {"printable.dat", 8, 14},     {"bom.dat", 9, 11},         {"single_letter.dat", 0, 1},
      {"blank.dat", 0, 6},          {"unknown_token.dat", 0, 13}, {"missing.dat", -1, 0},
  };
  for (const Case& c : cases) {
    uint64 data_end = 0;
    EXPECT_EQ(Qel::detect_data_file_type((samples + c.file).c_str(), &data_end), c.type) << c.file;
    EXPECT_EQ(data_end, c.data_end) << c.file;
    if (c.type >= 0) {
      EXPECT_EQ(Qel::detect_data_file_type((samples + c.file).c_str(), nullptr), c.type);
    }
  }
  EXPECT_STREQ(Qel::get_data_file_type_name(8), "PRINTABLE");
  EXPECT_STREQ(Qel::get_data_file_type_name(42), "unknown");
}

const char* const tqa5_environment =
    "\"TQA5\",\"Station1\",\"CR1000\",\"1234\",\"CR1000.Std.32\",\"Prog.CR1\",\"4711\",\"Hourly\"\r\n";
const char* const tqa5_columns =
    "\"TIMESTAMP\",\"RECORD\",\"Temp\",\"Batt\"\r\n\"TS\",\"RN\",\"Deg C\",\"Volts\"\r\n"
    "\"\",\"\",\"Avg\",\"Min\"\r\n";

std::string replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Comparison {
  const char* name;
  const char* sample;
  uint32 expected_type;
  std::string target;
  int32 outcome;
  const char* message;
};

TEST(DataFileHeaders, ComparisonOutcomesAndMessages) {
  const std::string tqa5 = std::string(tqa5_environment) + tqa5_columns;
  const std::string tqb1 =
      "\"TQB1\",\"Station1\",\"CR1000\",\"1234\",\"CR1000.Std.32\",\"Prog.CR1\",\"4711\","
      "\"Hourly\"\r\n\"TIMESTAMP\",\"RECORD\",\"Temp\"\r\n\"TS\",\"RN\",\"Deg C\"\r\n"
      "\"\",\"\",\"Avg\"\r\n\"SecNano\",\"ULONG\",\"IEEE4\"\r\n";
  const std::string qel_head =
      "<head><environment><station-name>Station1</station-name><table-name>Hourly</table-name>"
      "<model>CR1000</model><serial-no>1234</serial-no></environment><fields>"
      "<field name=\"Temp\" type=\"xsd:float\" units=\"Deg C\"/>"
      "<field name=\"Batt\" type=\"xsd:float\" process=\"Min\"/></fields></head>";
  const Comparison cases[] = {
      {"same TQA5", "tqa5.dat", 2, tqa5, 1, ""},
      {"serial", "tqa5.dat", 2, replace(tqa5, "1234", "9999"), 2,
       "the serial numbers don't match"},
      {"serial and table", "tqa5.dat", 2,
       replace(replace(tqa5, "1234", "9999"), "Hourly", "Daily"), 3,
       "the serial numbers don't match,the table names don't match"},
      {"TIMESTAMP units", "tqa5.dat", 2, replace(tqa5, "\"TS\"", "\"Time\""), 1, ""},
      {"field units", "tqa5.dat", 2, replace(tqa5, "Volts", "mV"), 3,
       "the units for field Batt don't match"},
      {"seven fields", "tqa5.dat", 2, replace(tqa5, ",\"4711\"", ""), -3,
       "invalid number of fields in the environment line"},
      {"column names", "tqa5.dat", 2, replace(tqa5, "\"Batt\"", "\"Volt\""), -3,
       "some column names don't match"},
      {"column count", "tqa5.dat", 2, replace(tqa5, ",\"Batt\"", ""), -3,
       "the number of columns doesn't match"},
      {"wrong type", "tqb1.dat", 2, tqa5, -2,
       "the existing format, TQB1, is not the same as the expected format, TQA5"},
      {"same TQB1", "tqb1.dat", 3, tqb1, 1, ""},
      {"TQB1 TIMESTAMP units", "tqb1.dat", 3, replace(tqb1, "\"TS\"", "\"Time\""), 3,
       "the units for field TIMESTAMP don't match"},
      {"TQB1 types", "tqb1.dat", 3, replace(tqb1, "IEEE4", "FP2"), -3,
       "one or more data types don't match"},
      {"TQACI1 station", "tqaci1.dat", 1,
       "\"TQACI1\",\"Other\",\"Hourly\"\r\n\"TIMESTAMP\",\"RECORD\",\"Temp\"\r\n", 3,
       "the station names don't match"},
      {"TQACI1 two fields", "tqaci1.dat", 1, "\"TQACI1\",\"Station1\"\r\n", -3,
       "invalid number of fields in the environment line"},
      {"same QELXML", "qelxml.dat", 6, "<qelxml>" + qel_head, 1, ""},
      {"QELXML station and serial", "qelxml.dat", 6,
       replace(replace(qel_head, ">Station1<", ">S2<"), ">1234<", ">1<"), 2,
       "the station names don't match,the serial numbers don't match"},
      {"QELXML model only in one", "qelxml.dat", 6,
       replace(qel_head, "<model>CR1000</model>", ""), 3, "the model numbers don't match"},
      {"QELXML units", "qelxml.dat", 6, replace(qel_head, "Deg C", "K"), 3,
       "the units for field Temp don't match"},
      {"QELXML no head", "qelxml.dat", 6, "<qelxml/>", -3, "invalid target header"},
      {"TQB2", "tqb2.dat", 4, "", -4, ""},
      {"CSV", "csv_plain.dat", 7, "", 1, ""},
      {"unknown", "blank.dat", 0, "", 0, ""},
  };
  for (const Comparison& c : cases) {
    StrAsc message;
    uint64 data_end = 0;
    EXPECT_EQ(Qel::check_data_file_header((samples + c.sample).c_str(), c.expected_type,
                                          c.target.data(), uint32(c.target.size()), &data_end,
                                          &message, 0),
              c.outcome)
        << c.name;
    EXPECT_STREQ(message.c_str(), c.message) << c.name;
  }
}

TEST(DataFileHeaders, OpenFailuresAndSizeLimit) {
  StrAsc message = "kept";
  EXPECT_EQ(Qel::check_data_file_header((samples + "missing.dat").c_str(), 2, "", 0, nullptr,
                                        &message, 0),
            -1);
  EXPECT_EQ(message, "kept");
  EXPECT_EQ(Qel::check_data_file_header((samples + "tqa5.dat").c_str(), 2, "", 0, nullptr,
                                        &message, 195),
            -5);
  EXPECT_EQ(message, "the file is larger than 195 bytes");
  EXPECT_NE(Qel::check_data_file_header((samples + "tqa5.dat").c_str(), 2, "", 0, nullptr,
                                        nullptr, 196),
            -5);
}

TEST(DataFileHeaders, HeadOfAnXmlDataFile) {
  std::FILE* file = Qel::open_file((samples + "qelxml.dat").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  StrAsc head;
  Qel::read_qelxml_head(head, file);
  EXPECT_EQ(head.view().substr(0, 6), "<head>");
  EXPECT_EQ(head.view().substr(head.length() - 7), "</head>");
  std::fclose(file);
  file = Qel::open_file((samples + "tqa5.dat").c_str(), "rb");
  EXPECT_THROW(Qel::read_qelxml_head(head, file), Qel::MsgExcept);
  std::fclose(file);
}

}  // namespace
