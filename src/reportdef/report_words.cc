// One word of the command line or of an argument file: a slash option, or
// a field name with its label.

#include "reportdef/report_words.h"

#include <string>

#include "db/database.h"
#include "platform/console.h"
#include "platform/dos_text.h"
#include "platform/exit.h"

namespace {

void invalid_option(std::string_view word) {
  console_printf("Invalid option: %s\n", std::string(word).c_str());
}

// The character at `i`, or 0 past the end, as the C string it was read from.
char char_at(std::string_view word, size_t i) { return i < word.size() ? word[i] : '\0'; }

}  // namespace

void set_printer_defaults(PageSettings& page) {
  page.lines_per_page = 63;
  page.pause_at_page_end = false;
  page.use_form_feeds = true;
}

int option_number(std::string_view text) { return decimal_low16(text); }

namespace {

// /1, /2, /1S, /2S: the key fields and their subtotals.
void apply_key_option(ReportSettings& s, std::string_view word, char letter) {
  if (word.size() > 3 || (word.size() == 3 && upper_ascii(word[2]) != 'S')) {
    invalid_option(word);
    return;
  }
  const int n = letter - '0';
  for (int i = 0; i < n; ++i) {
    s.key_flags[i] = true;
    if (word.size() == 3) s.subtotal_flags[i] = true;
  }
}

// /E, /I and /N after a field name belong to that field (`field`, null when
// no field came before).
void apply_field_option(ReportSettings& s, ReportField* field, std::string_view word, char letter) {
  const std::string_view rest = word.size() > 2 ? word.substr(2) : std::string_view();
  switch (letter) {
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
    default:  // 'N'
      if (field == nullptr) {
        s.title_own_line = true;
      } else {
        field->separator = k_separator_newline;
      }
      break;
  }
}

// /T: the title, from the word itself or else the next word. True when the
// next word was taken.
bool apply_title_option(ReportSettings& s, std::string_view rest, const std::string* next) {
  // A title typed right after the letter (/T"Sales report" reaches us as
  // one word) is taken from the word itself.
  if (!rest.empty()) {
    s.title = std::string(rest);
    return false;
  }
  if (next == nullptr) {
    console().write("/T requires a title string following it\n");
    return false;
  }
  s.title = *next;
  return true;
}

// The options that take a number: /A, /W, /L, /M.
void apply_number_option(ReportDefinition& report, std::string_view word, char letter) {
  ReportSettings& s = report.settings;
  const int n = option_number(word.size() > 2 ? word.substr(2) : std::string_view());
  switch (letter) {
    case 'A':
    case 'W':
      // Values below 1 would leave no slot or no column to plan with.
      if (n < 1) {
        invalid_option(word);
      } else if (letter == 'A') {
        s.records_across = n;
      } else {
        s.page_width = n;
      }
      break;
    case 'L': report.page.lines_per_page = n; break;
    default:  // 'M'
      s.left_margin = n;
      break;
  }
}

// The options of one letter alone; false when `letter` is none of them.
bool apply_switch(ReportDefinition& report, char letter) {
  ReportSettings& s = report.settings;
  switch (letter) {
    case '-': s.byte_base = 0; break;
    case '~': s.tilde_inversion = false; break;
    case '#': s.page_numbers = true; break;
    case 'B': s.trailing_blanks = false; break;
    case 'C': s.category_translation = false; break;
    case 'D': s.detail_mode = true; break;
    case 'F': report.page.use_form_feeds = false; break;
    case 'G': s.galley_proof = true; break;
    case 'H': s.field_headings = true; break;
    case 'O': s.show_key_name = false; break;
    case 'P': set_printer_defaults(report.page); break;
    case 'R': s.run_keys_together = true; break;
    case 'S': s.grand_total = false; break;
    case 'U': s.case_sensitive = true; break;
    default: return false;
  }
  return true;
}

}  // namespace

bool apply_option(ReportDefinition& report, std::string_view word, const std::string* next, int k) {
  ReportSettings& s = report.settings;
  const char letter = upper_ascii(char_at(word, 1));
  ReportField* field =
      k >= 0 && k < report.report_field_count() ? &report.fields[static_cast<size_t>(k)] : nullptr;
  switch (letter) {
    case '1':
    case '2': apply_key_option(s, word, letter); break;
    case 'E':
    case 'I':
    case 'N': apply_field_option(s, field, word, letter); break;
    case 'T':
      return apply_title_option(s, word.size() > 2 ? word.substr(2) : std::string_view(), next);
    case 'A':
    case 'W':
    case 'L':
    case 'M': apply_number_option(report, word, letter); break;
    default:
      if (!apply_switch(report, letter)) invalid_option(word);
      break;
  }
  return false;
}

bool add_report_field(ReportDefinition& report, std::string_view word, const std::string* next) {
  const size_t slash = word.find('/');
  const std::string_view typed = word.substr(0, slash);
  const std::string name = upper_ascii(typed.substr(0, k_field_name_max));
  const int index = find_field_by_abbreviation(report.primary.fields, name);
  if (index < 0) {
    console_printf("%s does not match a field's name in the database\n", name.c_str());
    return false;
  }

  ReportField field;
  field.field_index = index;
  field.indent = -1;
  field.separator = k_separator_none;
  field.display_width = report.primary.fields[static_cast<size_t>(index)].length;

  bool took_next = false;
  if (slash != std::string_view::npos) {
    within_memory_or_fatal("Out of memory while allocating label", [&] {
      if (slash + 1 == word.size()) {
        // "NAME/": the label is the next word; with none it is empty.
        if (next != nullptr) field.label = *next;
        took_next = true;
      } else {
        field.label = std::string(word.substr(slash + 1));
      }
    });
    field.has_label = true;
  }
  report.fields.push_back(std::move(field));
  return took_next;
}
