#pragma once

// ReportDefinition: what the report is, as the set-up builds it from the
// command line, the argument files, the definition files and the selection
// criteria. After the set-up everything reads it as const: the scan and the
// writers keep what changes during the run in their own state (ScanState,
// writer/scan_state.h).

#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "platform/code_page.h"
#include "reportdef/long_options.h"
#include "select/criteria.h"

// Separator codes of ReportField and RelatedField; any other value is the
// character written after the value.
constexpr int k_separator_none = 0;
constexpr int k_separator_newline = 13;

struct ReportSettings {
  bool case_sensitive = false;       // /U
  bool detail_mode = false;          // /D
  int byte_base = 1;                 // /- sets 0
  bool galley_proof = false;         // /G
  bool field_headings = false;       // /H
  bool category_translation = true;  // /C turns off
  bool tilde_inversion = true;       // /~ turns off
  int left_margin = 0;               // /Mn
  int page_width = 79;               // /Wn
  int records_across = 1;            // /An
  bool run_keys_together = false;    // /R
  bool page_numbers = false;         // /#
  bool show_key_name = true;         // /O turns off
  bool grand_total = true;           // /S turns off
  std::optional<std::string> title;  // /T; the default is filled in later
  bool title_own_line = false;       // /N before the first field; too-wide title
  bool key_flags[2] = {false, false};       // /1: primary key; /2: both
  bool subtotal_flags[2] = {false, false};  // /1S, /2S
  bool trailing_blanks = true;       // /B turns off

  // Derived by the layout planning.
  int key_count = 0;
  int title_line_count = 0;
  int heading_line_count = 0;
  int line_group_count = 0;
  std::vector<int> line_group_starts;  // first field of each group, then the field count
  int slot_width = 0;
  int slot_gap = 0;
  std::vector<int> slot_columns;       // start of each slot, then the end of the last
};

// The page: its length and how it ends (the lines used and the page number
// are the scan's, in PageState).
struct PageSettings {
  int lines_per_page = 24;    // 0 or less: one endless page
  bool pause_at_page_end = true;
  bool use_form_feeds = false;
};

struct ReportField {
  int field_index = -1;       // in the primary field table
  std::string label;
  bool has_label = false;     // a label was given (it may be empty)
  int label_width = 0;
  int separator = k_separator_none;
  int indent = -1;            // negative: not given
  int display_width = 0;
  int left_pad = 0;
  int right_pad = 0;
};

struct RelatedField {
  int field_index = -1;       // in the related field table
  int separator = k_separator_none;
  int indent = 0;
};

struct ReportDefinition {
  Database primary;
  Database related;
  ReportSettings settings;
  PageSettings page;
  std::vector<ReportField> fields;
  std::vector<RelatedField> related_fields;
  int related_field_count = -1;   // -1 until a related database is named
  int related_key_field = -1;     // in the related field table
  SelectionList selection;
  // The "--" words of the command line.
  LongOptions long_options;
  // The code page of the databases' text; none when iconv cannot open the
  // default one (bytes are then shown as they are).
  std::optional<CodePage> code_page;
  // --sum: the summed fields, as indices in the primary field table, in the
  // order named (a field named twice is there twice).
  std::vector<int> sum_fields;

  int report_field_count() const { return static_cast<int>(fields.size()); }
};
