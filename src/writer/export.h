#pragma once

// The export writer: in place of the report, one row per selected record, as
// CSV (a header row first) or as JSON Lines. The columns are the report
// fields in the order given, then the related fields. Standard output gets
// the rows only: no title, heading, page end, subtotal or total.
//
// A column's header is the field's label when one was given (as given),
// else its name as the definition holds it; a related field's name. A value
// is what a detail line shows with its trailing blanks cut (tilde inversion
// as set), then cut of the blanks at its start too; a translated CATEGORY#
// code gives its description, cut of blanks at both ends. Headers and values
// are converted from the code page to UTF-8.

#include <string>
#include <string_view>
#include <vector>

#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

class CodePage;
class Output;

// Appends `text` (code page bytes) to `out` in UTF-8; null `page`: the bytes
// as they are.
void append_utf8_text(std::string& out, std::string_view text, const CodePage* page);

// `text` without the blanks at both of its ends.
std::string_view cut_blanks(std::string_view text);

class ExportWriter {
 public:
  // The columns of `report`'s fields and related fields, in its export
  // format and code page. `report` must outlive the writer.
  explicit ExportWriter(const ReportDefinition& report);

  // The header row (CSV only; JSON Lines has none).
  void write_header(Output& out) const;

  // One row: the current values of the report fields (in report field
  // order) and the related record found for the row, or null when none was
  // found (its columns are then empty).
  void write_row(Output& out, const std::vector<FieldValues>& values,
                 const std::string* related_record);

 private:
  // The text of a column's value (code page bytes): from a value buffer of
  // field `field_index` of `db`.
  std::string_view column_text(std::string_view value, const Database& db, int field_index);
  // Appends a column's text to the row in UTF-8, quoted or escaped.
  void append_column(size_t column, std::string_view text);

  const ReportDefinition& report_;
  const CodePage* page_;
  bool json_;
  std::vector<std::string> names_;       // headers, UTF-8
  std::vector<std::string> json_keys_;   // "NAME": of each column
  // Reused from row to row: a formatted value, a value in UTF-8, the row.
  std::string formatted_;
  std::string utf8_;
  std::string line_;
};
