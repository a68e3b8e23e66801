// The command-line grammar: the page defaults chosen by the standard-output
// test and the walk over the words, which hands "/" words and field words to
// report_words.cc, "!" words to the argument-file reader and "@" words to the
// related database; then the checks and the layout planning.

#include "reportdef/command_line.h"

#include "platform/console.h"
#include "reportdef/argument_file.h"
#include "reportdef/layout.h"
#include "reportdef/related.h"
#include "reportdef/report_words.h"

namespace {

// The character at `i`, or 0 past the end, as the C string it was read from.
char char_at(std::string_view word, size_t i) { return i < word.size() ? word[i] : '\0'; }

}  // namespace


int console_page_lines(int rows) { return rows < 2 ? 24 : rows - 1; }

int parse_command_line(const std::vector<std::string>& args, bool stdout_is_console,
                       ReportDefinition& report, int console_lines) {
  if (stdout_is_console) {
    report.page.lines_per_page = console_lines;
    report.page.pause_at_page_end = true;
    report.page.use_form_feeds = false;
  } else {
    console().write("Standard output is not the console: setting up printer defaults\n");
    set_printer_defaults(report.page);
  }

  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& word = args[i];
    const std::string* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
    // A word taken as a title or label is skipped here, whatever it begins with.
    switch (char_at(word, 0)) {
      case '/':
        if (apply_option(report, word, next, report.report_field_count() - 1)) ++i;
        break;
      case '!':
        read_argument_file(report, word);
        break;
      case '@':
        handle_related_argument(report, std::string_view(word).substr(1));
        break;
      default:
        if (add_report_field(report, word, next)) ++i;
        break;
    }
  }

  // An export with no field named has a column for every field. It lays
  // nothing out on a page, so a layout too wide for it does not matter.
  const bool exporting = report.long_options.export_format != ExportFormat::none;
  if (exporting && report.fields.empty()) {
    for (size_t i = 0; i < report.primary.fields.size(); ++i) {
      ReportField field;
      field.field_index = static_cast<int>(i);
      field.display_width = report.primary.fields[i].length;
      report.fields.push_back(std::move(field));
    }
  }
  const int count = report.report_field_count();
  if (count > 0) {
    check_report_fields(report);
    if (report.settings.detail_mode && !exporting) plan_detail_layout(report);
    // Without report fields there is no primary key to check the related
    // key against; the run ends with the structure listing anyway.
    if (report.related_field_count > 0) check_related_key(report);
  }
  return count;
}
