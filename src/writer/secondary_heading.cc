// The secondary key heading: the line that opens each group of the second
// key, after the page heading and before the group's detail or subtotal
// lines. Not centred and not followed by a blank line.

#include "writer/secondary_heading.h"

#include "platform/output.h"
#include "writer/page.h"
#include "writer/values.h"

void print_secondary_heading(const ReportDefinition& report, ScanState& state, Output& out) {
  if (report.fields.size() < 2) return;
  const ReportSettings& s = report.settings;
  const ReportField& key = report.fields[1];
  out.blanks(current_margin(report, state.page));
  if (s.show_key_name) {
    out.write(key.label);
    out.write(" = ");
  }
  // A description as stored: no blanks added here.
  print_field_value(out, report.primary, key.field_index, value_text(state.values[1].last),
                    s.tilde_inversion, s.trailing_blanks, 0);
  out.put('\n');
  state.page.lines_used += 1;
}
