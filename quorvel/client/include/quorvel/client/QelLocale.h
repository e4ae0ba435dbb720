// The user's number, date and time formats and the formatting routines the
// windows use: separators, short date and long time patterns taken from the
// process locale (or set by a test), number patterns such as ",0",
// "#,##0.####" and "0.00  Bps", the "%n" / "%.2n" number conversion, the
// shortest general form of a double, and date-time patterns such as
// "ddddd hh:mm:ss.zzz".
#pragma once

#include "quorvel/client/QelTypes.h"

#include <string>
#include <string_view>

namespace quorvel {

struct TFormatSettings {
    std::string ThousandSeparator = ",";
    std::string DecimalSeparator = ".";
    std::string DateSeparator = "/";
    std::string TimeSeparator = ":";
    // Date-time patterns (see FormatDateTime).
    std::string ShortDateFormat = "M/d/yyyy";
    std::string LongTimeFormat = "h:nn:ss AMPM";
};

// The formats in use: those of the process locale until SetFormatSettings.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
// Reads the formats of the locale the environment names (LC_ALL, LC_NUMERIC,
// LC_TIME, LANG); the defaults above for "C" or an unknown locale.
TFormatSettings FormatSettingsFromLocale(const char* localeName = "");
// Translates a strftime date or time pattern ("%m/%d/%Y", "%H:%M:%S") into
// the pattern language of FormatDateTime.
std::string PatternFromStrftime(std::string_view format);

// Number patterns: "0" a digit that is always shown, "#" a digit shown when
// it counts, "," anywhere before the decimal point turns on thousands
// separators, "." the decimal point; text before and after the digits is
// copied as it is. An empty pattern gives FloatToStr.
std::string FormatFloat(std::string_view pattern, double value);
// "%n" (two decimals) or "%.<digits>n": the number with thousands
// separators. Other text in the format is copied.
std::string FormatNumber(std::string_view format, double value);
// The shortest general form, up to 15 significant digits.
std::string FloatToStr(double value);
// Reads a number written with the user's decimal separator (or "."),
// optionally with a sign and an exponent; surrounding blanks are allowed.
bool TryStrToFloat(std::string_view text, double& value);

// Date-time patterns: "c" short date and long time, "ddddd" short date,
// "tt" long time, "yyyy", "yy", "mmmm", "mmm", "mm", "m" (minutes right
// after an hour field), "dd", "d", "hh", "h", "nn", "n", "ss", "s", "zzz",
// "AMPM", "am/pm", "/" the date separator, ":" the time separator, text in
// quotes copied as it is. The value is decoded once and the pattern written
// straight into one string, with no C-library call per character: a file
// listing's dates go through here (quorvel_collect_files_bench).
std::string FormatDateTime(std::string_view pattern, TDateTime value);

}  // namespace quorvel
