#pragma once

// The records of a database as mkpcfile reads them: a CSV file whose first
// line names the fields (each field of the definition once, in any order,
// letters a-z folded) and whose every further line is one record.
//
// Values are separated by commas (or the delimiter chosen). A value may be
// enclosed in double quotes, which it must be when it holds the delimiter or
// a double quote; inside quotes a double quote is written twice. Blanks are part of a value (leading blanks
// are stored; trailing ones are padding anyway). Blank lines are skipped, and
// line ends may be LF or CR LF. A value may not be longer than its field, may
// not hold control characters, and a value of the first field may not begin
// with '/' or '\' (the index marks deleted entries and its trailer so).
// At most 65535 records.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definition.h"
#include "input.h"

namespace mkpcfile {

// One record: a value per field, in the definition's field order, unpadded.
using PcRecord = std::vector<std::string>;

inline constexpr int k_max_records = 65535;

// How the CSV text is laid out and what its bytes are (for the messages).
struct CsvFormat {
  char delimiter = ',';
  int code_page = 0;  // the text was converted to this code page; 0: bytes as read (--raw)
};

std::optional<InputError> parse_records(std::string_view text, const std::string& file,
                                        const PcDefinition& definition,
                                        std::vector<PcRecord>& records,
                                        const CsvFormat& format = {});

// Splits one CSV line into its values; nullopt and `message` set when the
// quoting is broken.
std::optional<std::vector<std::string>> split_csv_line(std::string_view line, std::string& message,
                                                       char delimiter = ',');

// `value` as a CSV field that split_csv_line reads back as `value`: quoted
// when it holds the delimiter or a double quote, begins or ends with a blank
// (which spreadsheets drop), or is empty while being the only field of its
// line (an empty line is skipped, not read as a record).
std::string csv_field(std::string_view value, char delimiter, bool only_field = false);

}  // namespace mkpcfile
