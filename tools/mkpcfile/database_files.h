#pragma once

// The three files of a database, byte for byte as the DOS program wrote them.
//
// NAME.HDR, text with CR LF line ends:
//   for each field: its name on one line, its length on the next;
//   the data-entry screen lines (each begins with '|');
//   when there are categories: the marker line "| * * * ... * |" and then the
//   descriptions two per line, "| %2d - text;" padded to 38 columns, the byte
//   179 (the vertical line of code page 437), " %2d - text;" padded again and
//   a closing '|'.
// NAME.INX, one entry of 2F + 2 bytes per record (F = number of fields), in
//   sort order: for each field the first two characters of its value, blank
//   padded; then the record number (from 1), 16-bit little endian. Closed by
//   a trailer of the same size: byte 0 '\', byte 2 the 0-based number of the
//   first sort field or 0xFF when unsorted, every other byte 0.
// NAME.DTA, one record per CSV line, in CSV order: every field blank padded
//   to its length, then a carriage return.

#include <string>
#include <vector>

#include "csv.h"
#include "definition.h"

namespace mkpcfile {

std::string definition_file_bytes(const PcDefinition& definition);
std::string index_file_bytes(const PcDefinition& definition, const std::vector<PcRecord>& records,
                             const std::vector<int>& order, int sort_field);
std::string data_file_bytes(const PcDefinition& definition, const std::vector<PcRecord>& records);

// Record indexes (0-based) in the order of the index: a stable sort by the
// given fields in turn, each compared over its blank-padded value as bytes
// 0-255 with a-z taken as A-Z. No sort fields: record order.
std::vector<int> sort_order(const PcDefinition& definition, const std::vector<PcRecord>& records,
                            const std::vector<int>& sort_fields);

}  // namespace mkpcfile
