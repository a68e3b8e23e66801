// The set-up sequence of a run, in its fixed order: banner; usage screens or
// help menu; the primary definition file; the command line (which also reads
// the related definition and plans the layout); the structure listing when no
// field is named; the value buffers; the files; the selection criteria.

#include "run/setup.h"

#include <algorithm>
#include <optional>
#include <string>

#include "db/database_files.h"
#include "db/database_word.h"
#include "db/definition_file.h"
#include "db/structure_listing.h"
#include "help/help.h"
#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos_text.h"
#include "platform/exit.h"
#include "platform/output.h"
#include "platform/terminal.h"
#include "platform/text_reader.h"
#include "reportdef/command_line.h"
#include "reportdef/layout.h"
#include "select/criteria.h"
#include "writer/sums.h"

namespace {

const char k_credits[] =
    "RONDAX  version " RONDAX_VERSION "\n"
    "Report generator for PC-FILE+ databases\n"
    "Reads NAME.HDR, NAME.INX and NAME.DTA; never writes them\n"
    "Selection criteria come from standard input\n"
    "Type RONDAX with no arguments for the usage summary\n"
    "\n";

const char k_no_value_room[] = "Unable to allocate record field--aborting";
const char k_no_last_room[] = "Unable to allocate LAST--aborting";

// A record too large to be read counts as memory exhausted when its fields'
// value buffers are made.
void check_value_size(int64_t record_length, const char* failure) {
  if (!buffer_size_allowed(record_length + 1)) fatal(failure);
}

// A value buffer, all NUL (an empty value), for the field `def`: the
// field's bytes that a record read into a buffer of `record_size` bytes can
// hold. The bytes after them always read as NUL, whatever length the
// definition declares, so they take no memory.
void allocate_value(std::string& buffer, const FieldDef& def, size_t record_size,
                    const char* failure) {
  const auto held = std::clamp<int64_t>(static_cast<int64_t>(record_size) - def.start, 0,
                                        std::max<int64_t>(0, def.length));
  within_memory_or_fatal(failure, [&] { buffer.assign(static_cast<size_t>(held), '\0'); });
}

// The code page of the databases' text: the last --codepage=N, else the
// variable RONDAX_CODEPAGE when it is set and not empty, else 437. A named
// code page that is not one of the known ones, or that iconv cannot open,
// ends the run. 437 by default is made only when it is `needed`: its table
// costs iconv a conversion of every byte, and without a UTF-8 terminal,
// --utf8 or an export nothing reads it.
std::optional<CodePage> choose_code_page(const LongOptions& options, bool needed) {
  const std::optional<NamedCodePage> named = named_code_page(options.code_page);
  if (!named) {
    if (!needed) return std::nullopt;
    const CodePage* page = code_page_437();
    return page ? std::optional<CodePage>(*page) : std::nullopt;
  }
  const std::string& typed = named->typed;
  std::optional<CodePage> page;
  if (const std::optional<int> number = parse_code_page(typed)) page = CodePage::open(*number);
  if (!page) {
    console_printf("Unknown code page: %s\n", typed.c_str());
    exit_run(1);
  }
  return page;
}

// Who shows bytes 128-255 as the code page's glyphs: the console on a UTF-8
// terminal; standard output on a UTF-8 terminal or under --utf8, except for an
// export, which is UTF-8 already.
void show_glyphs(const ReportDefinition& report, const TerminalInfo& terminal, Output& out) {
  const CodePage* page = report.code_page ? &*report.code_page : nullptr;
  set_console_glyphs(page);
  const LongOptions& options = report.long_options;
  const bool utf8 = options.utf8 || (terminal.stdout_is_terminal && terminal.utf8);
  const bool exporting = options.export_format != ExportFormat::none;
  out.set_glyphs(utf8 && !exporting ? page : nullptr);
}

// The banner, the long options' messages, the code page and its glyphs;
// then the usage screens when no word is left, the credits and the help
// menu for "?".
void start_run(const std::vector<std::string>& args, const TerminalInfo& terminal,
               ReportDefinition& report, Output& out) {
  console().write("RONDAX  version " RONDAX_VERSION ": Quillomat for PC-FILE+ databases\n");
  for (const std::string& word : report.long_options.invalid) {
    console_printf("Invalid option: %s\n", word.c_str());
  }
  const LongOptions& options = report.long_options;
  const bool utf8_terminal =
      terminal.utf8 && (terminal.stderr_is_terminal || terminal.stdout_is_terminal);
  report.code_page = choose_code_page(
      options, utf8_terminal || options.utf8 || options.export_format != ExportFormat::none);
  show_glyphs(report, terminal, out);
  if (args.size() < 2) {
    show_usage();
    exit_run(1);
  }
  if (args[1] == "?") {
    out.write(k_credits);
    help_menu();
  }
}

// The primary database's definition file, named by the database word, and
// the summed fields looked up in it.
void read_primary_definition(const std::string& word, ReportDefinition& report) {
  const std::string base = database_base_name(word);
  const std::string name = upper_ascii(base);
  Database& db = report.primary;
  db.name = name;
  // The files are found with the directory part as typed; the file name
  // itself is matched without regard to case.
  db.file_base = base;
  if (read_definition_file(db.file_base, db) == 0) {
    console_printf("Invalid database: %s, aborting\n\n", name.c_str());
    prompt_and_wait("Press any key, except Control-C, for usage information");
    show_usage();
    exit_run(1);
  }
  db.name = name;
  db.file_base = base;
  disable_translation_without_descriptions(db);

  const SumFieldLookup sums = look_up_sum_fields(db.fields, report.long_options.sum_names);
  for (const std::string& unmatched : sums.unmatched) {
    console_printf("%s does not match a field's name in the database\n", unmatched.c_str());
  }
  report.sum_fields = sums.fields;
}

// The key lines of the report fields, each checked for the room its value
// and LAST need.
void announce_report_fields(const ReportDefinition& report, ScanState& state) {
  const Database& db = report.primary;
  const int count = report.report_field_count();
  console_printf("Number of key fields = %d\n", count);
  state.values.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const ReportField& field = report.fields[static_cast<size_t>(i)];
    const FieldDef& def = db.fields[static_cast<size_t>(field.field_index)];
    FieldValues& values = state.values[static_cast<size_t>(i)];
    console_printf("key #%d is %s\n", i + 1, def.name.c_str());
    check_value_size(db.record_length, k_no_value_room);
    values.break_count = 0;
    check_value_size(db.record_length, k_no_last_room);
  }
}

// The value buffers of the report fields, once the record buffer's size is known.
void allocate_values(const ReportDefinition& report, ScanState& state) {
  const Database& db = report.primary;
  const size_t record_size = state.primary_buffers.data_record.size();
  for (size_t i = 0; i < state.values.size(); ++i) {
    const FieldDef& def = db.fields[static_cast<size_t>(report.fields[i].field_index)];
    allocate_value(state.values[i].current, def, record_size, k_no_value_room);
    allocate_value(state.values[i].last, def, record_size, k_no_last_room);
  }
}

}  // namespace

void run_setup(const std::vector<std::string>& args, const TerminalInfo& terminal,
               ReportDefinition& report, ScanState& state, Output& out, TextReader& criteria) {
  start_run(args, terminal, report, out);
  read_primary_definition(args[1], report);
  const int count = parse_command_line(args, terminal.stdout_is_terminal, report,
                                       console_page_lines(terminal.stdout_rows));
  if (count == 0) {
    const Database& db = report.primary;
    const bool show_categories =
        db.widest_description > 0 && report.settings.category_translation;
    list_structure(db, show_categories, report.settings.byte_base, out);
    exit_run(1);
  }
  announce_report_fields(report, state);
  prepare_title_and_buffers(report, state.primary_buffers, state.related.buffers,
                            state.detail_lines);
  allocate_values(report, state);
  read_selection_criteria(criteria, report.primary.fields, report.selection);
}
