// The secondary key heading: the line that opens each group of the second
// key, after the page heading and before the group's detail or subtotal
// lines. Not centred and not followed by a blank line.

#include "platform/output.h"
#include "writer/detail.h"
#include "writer/page.h"
#include "writer/values.h"

void print_secondary_heading(Report& report, Output& out) {
  if (report.fields.size() < 2) return;
  const ReportSettings& s = report.settings;
  const ReportField& key = report.fields[1];
  out.blanks(current_margin(report));
  if (s.show_key_name) {
    out.write(key.label);
    out.write(" = ");
  }
  std::string_view value = value_text(key.last_value);
  if (const std::string* description = translated_value(report.primary, key.field_index, value)) {
    out.write(*description);  // as stored: no blanks added here
  } else {
    print_value(out, value, s.tilde_inversion, s.trailing_blanks);
  }
  out.put('\n');
  report.page.lines_used += 1;
}
