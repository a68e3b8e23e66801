// The page or group heading: on a new page the title (on its own line or
// sharing the key's), the primary key's label and LAST value, then the
// related record's fields and the field headings.

#include "writer/page_heading.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/output.h"
#include "writer/field_headings.h"
#include "writer/page.h"
#include "writer/related_lookup.h"
#include "writer/values.h"

namespace {

// The text of the field `def` of `record`: its bytes that the record holds,
// up to the first NUL (bytes outside the record read as NUL).
std::string_view field_text(const std::string& record, const FieldDef& def) {
  const auto record_size = static_cast<int64_t>(record.size());
  // Empty, but pointing at bytes: it is written as any text is.
  if (def.start < 0 || def.start >= record_size) return std::string_view("", 0);
  const int64_t end = std::min(def.start + std::max<int64_t>(0, def.length), record_size);
  const std::string_view bytes(record.data() + def.start, static_cast<size_t>(end - def.start));
  return bytes.substr(0, std::min(bytes.size(), strnlen(bytes.data(), bytes.size())));
}

// A found related record's field that goes on past the record buffer's end
// into its tail of question marks (left by a lookup that found nothing):
// written as the value of its whole text would be, without making that
// text, which can be as long as the field.
void print_field_into_tail(Output& out, const Database& db, int field_index, std::string_view part,
                           long marks, bool tilde_inversion, long description_width) {
  // A category code is read up to its first non-digit: one mark stands for all.
  const std::string code = std::string(part) + '?';
  if (const std::string* description = translated_value(db, field_index, code)) {
    out.write(*description);
    out.blanks(description_width - static_cast<long>(description->size()));
    return;
  }
  // No trailing blanks to cut: the text ends with a mark. (The part may be
  // empty, with no bytes to point at: it is written only when it has some.)
  const auto write = [&out](std::string_view text) {
    if (!text.empty()) out.write(text);
  };
  const size_t tilde = tilde_inversion ? part.find('~') : std::string_view::npos;
  if (tilde == std::string_view::npos) {
    write(part);
    out.repeat('?', marks);
    return;
  }
  write(part.substr(tilde + 1));
  out.repeat('?', marks);
  out.put(' ');
  write(part.substr(0, tilde));
}

// The bytes of field `def` (number `field_index` of `db`) in `record` when
// they are written as stored, as most are: the trailing blanks kept, the
// field whole in the record and not the translated category, no NUL and no
// '~' in it. Null otherwise.
const char* plain_field(const Database& db, int field_index, const FieldDef& def,
                        const std::string& record, bool trailing_blanks) {
  if (!trailing_blanks || (db.category_field >= 0 && field_index == db.category_field) ||
      def.start < 0 || def.length < 0 ||
      def.start + def.length > static_cast<int64_t>(record.size())) {
    return nullptr;
  }
  const char* bytes = record.data() + def.start;
  return plain_bytes(bytes, static_cast<size_t>(def.length)) ? bytes : nullptr;
}

// Makes `layout`, the layout of the related fields' block when each is
// written as stored (see plain_field), for a record buffer of `record_size`
// bytes. Made once: out of line, so that the block's common path keeps a
// small frame.
[[gnu::noinline]] void make_related_block_layout(RelatedBlockLayout& layout,
                                                 const ReportDefinition& report,
                                                 size_t record_size) {
  const Database& db = report.related;
  layout = RelatedBlockLayout();
  layout.made = true;
  layout.record_size = record_size;
  layout.usable = report.settings.trailing_blanks;
  layout.lines = 1;  // the line end after the block
  for (const RelatedField& rf : report.related_fields) {
    if (rf.field_index < 0 || rf.field_index >= db.field_count()) continue;
    const FieldDef& def = db.fields[static_cast<size_t>(rf.field_index)];
    if ((db.category_field >= 0 && rf.field_index == db.category_field) || def.start < 0 ||
        def.length < 0 || def.start + def.length > static_cast<int64_t>(record_size)) {
      layout.usable = false;
    }
    RelatedBlockLayout::Piece piece;
    piece.start = def.start;
    piece.length = static_cast<size_t>(std::max(0, def.length));
    piece.indent = static_cast<size_t>(std::max(0, rf.indent));
    if (rf.separator == k_separator_newline) {
      piece.end = '\n';
      ++layout.lines;
    } else if (rf.separator != k_separator_none) {
      piece.end = static_cast<char>(rf.separator);
    }
    layout.pieces.push_back(piece);
  }
}

// Makes the layout's text for a margin of `lead` blanks (once a margin).
[[gnu::noinline]] void lay_out_text(RelatedBlockLayout& layout, size_t lead) {
  std::string& text = layout.text;
  text.clear();
  for (RelatedBlockLayout::Piece& piece : layout.pieces) {
    text.append(lead + piece.indent, ' ');
    piece.at = text.size();
    text.append(piece.length, ' ');
    if (piece.end != '\0') text += piece.end;
  }
  text += '\n';
  layout.text_margin = static_cast<int>(lead);
}

// Copies the `n` bytes of `from` to `to` (which do not overlap them): a
// text of 16 to 64 bytes, as most blocks are, in four copies of sixteen
// that overlap one another as they must, without a call.
inline void copy_short_text(char* to, const char* from, size_t n) {
  if (n < 16 || n > 64) {
    memcpy(to, from, n);
    return;
  }
  const size_t second = n > 32 ? 16 : n - 16;
  const size_t third = n > 32 ? n - 32 : 0;
  memcpy(to, from, 16);
  memcpy(to + second, from + second, 16);
  memcpy(to + third, from + third, 16);
  memcpy(to + n - 16, from + n - 16, 16);
}

// The related fields of a found record as most records give them, each
// written as stored: the layout's text with the values laid over its
// blanks, straight into the output's buffer. False, with nothing written,
// when some value is not written so (a NUL or a '~' in it), the layout
// cannot be used, or the output has no room for the block.
bool print_plain_related_block(RelatedBlockLayout& layout, PageState& page, Output& out,
                               const std::string& record, int margin) {
  if (!layout.usable || record.size() != layout.record_size) return false;
  const int lead = std::max(0, margin);
  if (layout.text_margin != lead) lay_out_text(layout, static_cast<size_t>(lead));
  const size_t length = layout.text.size();
  char* const begin = out.room(length);
  if (begin == nullptr) return false;
  copy_short_text(begin, layout.text.data(), length);
  for (const RelatedBlockLayout::Piece& piece : layout.pieces) {
    if (!copy_plain(begin + piece.at, record.data() + piece.start, piece.length)) {
      return false;  // nothing kept
    }
  }
  out.commit(length);
  page.lines_used += layout.lines;
  return true;
}

}  // namespace

void print_page_heading(const ReportDefinition& report, ScanState& state, Output& out,
                        bool with_field_headings) {
  const ReportSettings& s = report.settings;
  const bool primary_key = s.key_flags[0] && !report.fields.empty();
  unsigned np = new_page(report, state.page, out);

  // Any length: a long title and key value are written whole.
  std::string text;
  if (state.page.lines_used == 0) {
    const std::string title = s.title.value_or(std::string());
    if (!title.empty()) {
      if (s.title_own_line || !primary_key) {
        print_title_line(report, state.page, out, title, np);
        np = 0;
      } else {
        text = title + ", ";
      }
    }
  }

  if (primary_key) {
    const ReportField& key = report.fields[0];
    if (s.show_key_name) {
      text += key.label;
      text += " = ";
    }
    append_field_value(text, report.primary, key.field_index, value_text(state.values[0].last),
                       s.tilde_inversion, s.trailing_blanks, 0);
  }

  trim_trailing_blanks(text);
  if (!text.empty()) print_title_line(report, state.page, out, text, np);

  if (report.related_field_count > 0) print_related_fields(report, state, out);
  if (with_field_headings) print_field_headings(report, state.page, out);
}

namespace {

// The related fields of a heading field by field (`found`: the lookup found
// the record). Out of line, so that the common block does not pay for its
// frame.
[[gnu::noinline]] void print_related_fields_one_by_one(const ReportDefinition& report,
                                                       ScanState& state, Output& out, bool found);

}  // namespace

namespace {
// The key looked up when no report field was named.
const std::string k_no_value;
}  // namespace

void print_related_fields(const ReportDefinition& report, ScanState& state, Output& out) {
  const bool found = find_related_record(report, state.related,
                                         state.values.empty() ? k_no_value : state.values[0].last);
  if (found) {
    // The block is on one page: its margin is the same for every field.
    const std::string& record = state.related.buffers.data_record;
    if (!state.related_block.made) {
      make_related_block_layout(state.related_block, report, record.size());
    }
    if (print_plain_related_block(state.related_block, state.page, out, record,
                                  current_margin(report, state.page))) {
      return;
    }
  }
  print_related_fields_one_by_one(report, state, out, found);
}

namespace {

void print_related_fields_one_by_one(const ReportDefinition& report, ScanState& state, Output& out,
                                     bool found) {
  const Database& db = report.related;
  const ReportSettings& s = report.settings;
  FileBuffers& buffers = state.related.buffers;
  std::string& record = buffers.data_record;
  // No record: every field shows one question mark per byte, and the
  // buffer keeps them for the reads after (past its end too: its tail).
  if (!found) {
    std::fill(record.begin(), record.end(), '?');
    buffers.tail = '?';
  }

  // The block is on one page: its margin is the same for every field.
  const int margin = current_margin(report, state.page);
  for (const RelatedField& rf : report.related_fields) {
    if (rf.field_index < 0 || rf.field_index >= db.field_count()) continue;
    const FieldDef& def = db.fields[static_cast<size_t>(rf.field_index)];
    // The margin opens every field, also one that continues a line.
    out.blanks(margin);
    out.blanks(rf.indent);
    const long width = s.trailing_blanks ? def.length : 0;
    if (!found) {
      // The question marks of a missing record are not a category code.
      out.repeat('?', def.length);
    } else if (const char* plain = plain_field(db, rf.field_index, def, record, s.trailing_blanks)) {
      out.write(std::string_view(plain, static_cast<size_t>(def.length)));
    } else if (const std::string_view part = field_text(record, def);
               buffers.tail != '\0' && def.start + def.length > static_cast<int64_t>(record.size()) &&
               def.start + static_cast<int64_t>(part.size()) >= static_cast<int64_t>(record.size())) {
      const int64_t from = std::max<int64_t>(def.start, static_cast<int64_t>(record.size()));
      print_field_into_tail(out, db, rf.field_index, part,
                            static_cast<long>(def.start + def.length - from), s.tilde_inversion,
                            width);
    } else {
      print_field_value(out, db, rf.field_index, part, s.tilde_inversion, s.trailing_blanks, width);
    }
    if (rf.separator == k_separator_newline) {
      out.put('\n');
      ++state.page.lines_used;
    } else if (rf.separator != k_separator_none) {
      out.put(static_cast<char>(rf.separator));
    }
  }
  out.put('\n');
  ++state.page.lines_used;
}

}  // namespace
