#pragma once

// The export writer: in place of the report, one row per selected record, as
// CSV (a header row first) or as JSON Lines. The columns are the report
// fields in the order given, then the related fields. Standard output gets
// the rows only: no title, heading, page end, subtotal or total.
//
// A column's header is the field's label when one was given, else its name
// as the definition holds it; a related field's name. A value is what a
// detail line shows with its trailing blanks cut (tilde inversion as set),
// then cut of the blanks at its start too; a translated CATEGORY# code gives
// its description, cut of blanks at both ends. Headers and values are
// converted from the code page to UTF-8.

#include <string>
#include <string_view>
#include <vector>

#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

class CodePage;
class Output;

// Appends `text` (code page bytes) to `out` in UTF-8 with the blanks at both
// of its ends cut; null `page`: the bytes as they are.
void append_export_text(std::string& out, std::string_view text, const CodePage* page);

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
  // A column's value from a value buffer of field `field_index` of `db`.
  void append_value(std::string& text, std::string_view value, const Database& db,
                    int field_index);
  void finish_row(Output& out);

  const ReportDefinition& report_;
  const CodePage* page_;
  bool json_;
  std::vector<std::string> names_;  // headers, UTF-8
  // Reused from row to row: the values, the formatted value, the row.
  std::vector<std::string> values_;
  std::string formatted_;
  std::string related_value_;
  std::string line_;
};
