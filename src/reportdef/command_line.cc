// The command-line grammar: the page defaults chosen by the standard-output
// test, the slash options, field words with their labels, and the walk over
// the words that hands "!" words to the argument-file reader and "@" words to
// the related database. Argument files themselves are read in
// argument_file.cc.

#include "reportdef/command_line.h"

#include <cstdint>
#include <new>
#include <stdexcept>

#include "db/database.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "reportdef/layout.h"
#include "reportdef/related.h"

namespace {

void invalid_option(std::string_view word) {
  console_printf("Invalid option: %s\n", std::string(word).c_str());
}

// The character at `i`, or 0 past the end, as the C string it was read from.
char char_at(std::string_view word, size_t i) { return i < word.size() ? word[i] : '\0'; }

void set_printer_defaults(PageSettings& page) {
  page.lines_per_page = 63;
  page.pause_at_page_end = false;
  page.use_form_feeds = true;
}

}  // namespace

int option_number(std::string_view text) { return decimal_low16(text); }

int apply_option(ReportDefinition& report, std::string_view word, const std::string* next, int k) {
  ReportSettings& s = report.settings;
  PageSettings& page = report.page;
  const char letter = upper_ascii(char_at(word, 1));
  const std::string_view rest = word.size() > 2 ? word.substr(2) : std::string_view();
  ReportField* field = k >= 0 && k < report.report_field_count()
                           ? &report.fields[static_cast<size_t>(k)]
                           : nullptr;

  switch (letter) {
    case '1':
    case '2': {
      if (word.size() > 3 || (word.size() == 3 && upper_ascii(word[2]) != 'S')) {
        invalid_option(word);
        break;
      }
      const int n = letter - '0';
      for (int i = 0; i < n; ++i) {
        s.key_flags[i] = true;
        if (word.size() == 3) s.subtotal_flags[i] = true;
      }
      break;
    }
    case 'E':
      if (field == nullptr) {
        console().write("/E option is only valid after a field name--ignored\n");
      } else {
        field->separator = static_cast<unsigned char>(char_at(word, 2));
      }
      break;
    case 'I':
      if (field == nullptr) {
        console().write("/I option is only valid after a field name--ignored\n");
      } else {
        field->indent = option_number(rest);
      }
      break;
    case 'N':
      if (field == nullptr) {
        s.title_own_line = true;
      } else {
        field->separator = k_separator_newline;
      }
      break;
    case 'T':
      // A title typed right after the letter (/T"Sales report" reaches us as
      // one word) is taken from the word itself.
      if (!rest.empty()) {
        s.title = std::string(rest);
        return 0;
      }
      if (next == nullptr) {
        console().write("/T requires a title string following it\n");
        return 0;
      }
      s.title = *next;
      return 1;
    case 'A':
    case 'W': {
      // Values below 1 would leave no slot or no column to plan with.
      const int n = option_number(rest);
      if (n < 1) {
        invalid_option(word);
      } else if (letter == 'A') {
        s.records_across = n;
      } else {
        s.page_width = n;
      }
      break;
    }
    case 'L':
      page.lines_per_page = option_number(rest);
      break;
    case 'M':
      s.left_margin = option_number(rest);
      break;
    case '-': s.byte_base = 0; break;
    case '~': s.tilde_inversion = false; break;
    case '#': s.page_numbers = true; break;
    case 'B': s.trailing_blanks = false; break;
    case 'C': s.category_translation = false; break;
    case 'D': s.detail_mode = true; break;
    case 'F': page.use_form_feeds = false; break;
    case 'G': s.galley_proof = true; break;
    case 'H': s.field_headings = true; break;
    case 'O': s.show_key_name = false; break;
    case 'P': set_printer_defaults(page); break;
    case 'R': s.run_keys_together = true; break;
    case 'S': s.grand_total = false; break;
    case 'U': s.case_sensitive = true; break;
    default:
      invalid_option(word);
      break;
  }
  return 0;
}

int add_report_field(ReportDefinition& report, std::string_view word, const std::string* next) {
  const size_t slash = word.find('/');
  const std::string_view typed = word.substr(0, slash);
  const std::string name = upper_ascii(typed.substr(0, k_field_name_max));
  const int index = find_field_by_abbreviation(report.primary.fields, name);
  if (index < 0) {
    console_printf("%s does not match a field's name in the database\n", name.c_str());
    return 0;
  }

  ReportField field;
  field.field_index = index;
  field.indent = -1;
  field.separator = k_separator_none;
  field.display_width = report.primary.fields[static_cast<size_t>(index)].length;

  int result = 0;
  if (slash != std::string_view::npos) {
    try {
      if (slash + 1 == word.size()) {
        // "NAME/": the label is the next word; with none it is empty.
        if (next != nullptr) field.label = *next;
        result = 1;
      } else {
        field.label = std::string(word.substr(slash + 1));
      }
    } catch (const std::bad_alloc&) {
      fatal("Out of memory while allocating label");
    } catch (const std::length_error&) {
      fatal("Out of memory while allocating label");
    }
    field.has_label = true;
  }
  report.fields.push_back(std::move(field));
  return result;
}

int parse_command_line(const std::vector<std::string>& args, bool stdout_is_console,
                       ReportDefinition& report) {
  if (stdout_is_console) {
    report.page.lines_per_page = 24;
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
        i += static_cast<size_t>(apply_option(report, word, next, report.report_field_count() - 1));
        break;
      case '!':
        read_argument_file(report, word);
        break;
      case '@':
        handle_related_argument(report, std::string_view(word).substr(1));
        break;
      default:
        i += static_cast<size_t>(add_report_field(report, word, next));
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
