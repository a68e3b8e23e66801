// Reading a database back into a definition and a CSV file: RONDAX's readers
// give the fields, categories, index entries and records; each piece is
// checked against what mkpcfile's readers take, and the texts are read back
// once more before they are handed out.

#include "dump.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "csv.h"
#include "db/database.h"
#include "db/database_files.h"
#include "db/definition_file.h"
#include "db/index_cursor.h"
#include "definition.h"
#include "input.h"
#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/file_lookup.h"
#include "platform/text_reader.h"

namespace mkpcfile {

namespace {

// Rebuilds the definition and CSV texts of an existing database. dump_database takes the screen
// lines from the .HDR, lets RONDAX's reader fill a Database from it, and copies fields and
// categories over with carry_definition. It then walks the .INX, fetching the record of each live
// entry from the .DTA, so the rows come out in index order. The helpers refuse what the texts
// could not carry, and reads_back parses the finished texts as a last check. A returned string is
// the reason for failure; nullopt means success.
constexpr std::string_view k_marker = "| * * *";

// Takes the definition reader's console messages: mkpcfile words its own.
class QuietConsole : public Console {
 public:
  // Installs itself and keeps the console it replaced, so quiet lasts exactly as long as the
  // object's scope.
  QuietConsole() : previous_(set_console(this)) {}
  ~QuietConsole() override { set_console(previous_); }
  // A copy would put the previous console back a second time, possibly while the original is still
  // in use.
  QuietConsole(const QuietConsole&) = delete;
  QuietConsole& operator=(const QuietConsole&) = delete;
  void write(std::string_view) override {}
  // Answers at once, so a reader that waits for a key cannot hold up the dump.
  unsigned char read_raw_key() override { return 13; }

 private:
  Console* previous_;
};

// Owns a file descriptor and closes it on each way out, which matters in dump_database with its
// many early returns. A negative descriptor may be stored: the caller tests get() afterwards, and
// the destructor then closes nothing.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  // Two owners would close the same number twice, and by then it could belong to another file.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Compares the characters directly, so bytes above 127, which are negative where char is signed,
// need no cast as they would with std::isspace.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A tab is allowed in screen lines and descriptions but not in a field name, where
// parse_definition would take it as the end of the word.
bool holds_control(std::string_view text, bool tab_allowed) {
  for (char c : text)
    if (is_control(static_cast<unsigned char>(c)) && !(tab_allowed && c == '\t')) return true;
  return false;
}

// Code page text for a message: its glyphs, control bytes as \xNN.
std::string shown(std::string_view text, const CodePage& page) {
  std::string out;
  for (char c : text) {
    // A byte 1 becomes the four characters \x01, so a message never sends a raw control byte to
    // the terminal.
    if (is_control(static_cast<unsigned char>(c))) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      page.append_utf8(out, std::string_view(&c, 1));
    }
  }
  return out;
}

std::string system_text(const std::string& what, const std::string& path, int error) {
  return "cannot " + what + " " + path + ": " + std::strerror(error);
}

// The lines of the data-entry screen that a definition file can carry: as
// RONDAX's reader sees them (leading white space and blank lines skipped),
// after the field list (two lines a field, up to the first line beginning with
// '|') and before the category marker. Lines that do not begin with '|' or
// hold control characters play no part in any report and are left out.
bool read_screen(const std::string& path, std::vector<std::string>& screen, std::string& message) {
  Descriptor fd(open_dos_file(path));
  if (fd.get() < 0) {
    message = system_text("open", path, errno);
    return false;
  }
  TextReader reader(fd.get(), false);
  std::string raw;
  // Gives the next line that is not blank, without its leading white space. On the line status
  // `line` holds at least one character, so callers may look at line[0]; on end or error it keeps
  // its old content.
  auto next = [&](std::string& line) {
    for (;;) {
      TextReader::Status status = reader.read_line(raw);
      if (status != TextReader::Status::line) return status;
      size_t first = 0;
      while (first < raw.size() && is_space(raw[first])) ++first;
      if (first == raw.size()) continue;
      line.assign(raw, first, std::string::npos);
      return status;
    }
  };
  std::string line, length_line;
  TextReader::Status status;
  // Reads names and lengths in pairs and tests only the name for '|'. When the bar ends the loop,
  // `line` already holds the first screen line, and the next loop starts with it instead of
  // reading on.
  for (;;) {
    status = next(line);
    if (status != TextReader::Status::line || line[0] == '|') break;
    status = next(length_line);
    if (status != TextReader::Status::line) break;
  }
  // compare looks at no more than the line has, so a line shorter than the marker simply differs
  // from it.
  while (status == TextReader::Status::line && line.compare(0, k_marker.size(), k_marker) != 0) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // Trailing blanks are gone by now because parse_definition drops them too; kept, they would
    // make the comparison in reads_back fail.
    if (line[0] == '|' && !holds_control(line, true)) screen.push_back(line);
    status = next(line);
  }
  // Both loops leave their last status here, so a read error in either is caught. The end of the
  // file is no error, even within the field list.
  if (status == TextReader::Status::error) {
    message = system_text("read", path, reader.error());
    return false;
  }
  return true;
}

// The definition in mkpcfile's terms, or the reason it cannot be one.
std::optional<std::string> carry_definition(const Database& db, const CodePage& page,
                                            PcDefinition& definition) {
  // 64 bits, so that adding up many large lengths cannot overflow before the limit is tested. The
  // 1 is the closing carriage return, as in PcDefinition::record_length.
  int64_t record_length = 1;
  for (size_t k = 0; k < db.fields.size(); ++k) {
    const FieldDef& f = db.fields[k];
    // For messages only; the definition gets the name in its original bytes.
    const std::string name = shown(f.name, page);
    if (holds_control(f.name, false))
      return "the name of field " + std::to_string(k + 1) + ", " + name +
             ", holds a control character";
    if (f.length < 1)
      return "field " + name + " is 0 bytes long; mkpcfile writes fields of 1 byte or more";
    // Folded like find_field, because parse_definition would refuse Name and NAME as one field
    // defined twice.
    for (size_t j = 0; j < k; ++j)
      if (equal_folded(db.fields[j].name, f.name))
        return "fields " + std::to_string(j + 1) + " and " + std::to_string(k + 1) +
               " are both named " + name;
    record_length += f.length;
    definition.fields.push_back({f.name, f.length});
  }
  if (record_length > k_max_record_length)
    return "the record is " + std::to_string(record_length) +
           " bytes long; mkpcfile writes records of at most 65535";
  // Success, not failure: the fields are already copied, and without a CATEGORY# field the
  // definition may not have CATEGORY lines.
  if (db.category_field < 0) return std::nullopt;
  // The width the descriptions would have if the database were built anew from the text. If code 4
  // was first "Out of state" and later "None", with no other descriptions, the database keeps 12
  // while this comes to 4, and the dump is refused.
  size_t widest = 0;
  for (int code = 0; code < k_category_count; ++code) {
    const std::string& d = db.categories.descriptions[static_cast<size_t>(code)];
    // An empty description means the code has none, and a CATEGORY line without text would not
    // parse.
    if (d.empty()) continue;
    const std::string what = "the description of category " + std::to_string(code) + ", \"" +
                             shown(d, page) + "\", ";
    if (d.find('\xB3') != std::string::npos)
      return what + "holds the byte 179, which splits a line of descriptions";
    if (d.back() == ' ' || d.back() == '\t')
      return what + "ends in blanks, which a definition file cannot carry";
    if (holds_control(d, true)) return what + "holds a control character";
    widest = std::max(widest, d.size());
    // The loop counts upwards, so the list is ascending by code, as reads_back needs when it
    // compares by position.
    definition.categories.push_back({code, d});
  }
  if (static_cast<size_t>(db.widest_description) != widest)
    return "the CATEGORY# descriptions are shown " + std::to_string(db.widest_description) +
           " wide, the width of a description that a later one of its code replaced; a "
           "definition file cannot carry that";
  return std::nullopt;
}

// One live entry's record, checked and cut to mkpcfile's values.
std::optional<std::string> carry_record(const Database& db, const std::string& data,
                                        const char* keys, int64_t position,
                                        unsigned record_number, const CodePage& page,
                                        PcRecord& record) {
  const std::string where =
      "record " + std::to_string(record_number) + " (index entry " + std::to_string(position) + ")";
  for (size_t k = 0; k < db.fields.size(); ++k) {
    const FieldDef& f = db.fields[k];
    // A view into the record buffer, so the caller must have checked that the record was read
    // whole.
    std::string_view value(data.data() + f.start, static_cast<size_t>(f.length));
    // The index test compares at most as many key characters as the field has.
    const size_t n = std::min<size_t>(2, value.size());
    // The index keeps two key bytes for each field, in field order, so the third field (k = 2) has
    // bytes 4 and 5. A field of one byte is compared on its first key byte only.
    if (std::memcmp(keys + 2 * k, value.data(), n) != 0)
      return where + ": the index holds \"" + shown(std::string_view(keys + 2 * k, n), page) +
             "\" for " + shown(f.name, page) + ", the record begins \"" +
             shown(value.substr(0, n), page) +
             "\"; a CSV file cannot carry an index that disagrees with its records";
    // Tabs get no exception here, unlike in screen lines and descriptions.
    for (char c : value)
      if (is_control(static_cast<unsigned char>(c))) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(c));
        return where + ": the value of " + shown(f.name, page) + " holds the byte " + hex +
               ", a control character, which a CSV file cannot carry";
      }
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    // Without the blanks that fill the field: "AB   " becomes "AB", and a field of blanks becomes
    // empty. Assigned by index, so the record must already have one place for each field.
    record[k] = std::string(value);
  }
  return std::nullopt;
}

std::string to_file_text(const std::string& code_page_text, const DumpSettings& settings) {
  if (settings.raw) return code_page_text;
  std::string out;
  settings.page->append_utf8(out, code_page_text);
  return out;
}

// The texts read back as mkpcfile will read them must give what was dumped.
bool reads_back(const DumpText& text, const PcDefinition& definition,
                const std::vector<PcRecord>& records, const DumpSettings& settings) {
  // The counterpart of to_file_text: the page is null exactly when the texts were left in the
  // database's own bytes.
  const CodePage* page = settings.raw ? nullptr : settings.page;
  std::string decoded;
  PcDefinition d;
  // Either call returns an error when it fails. The file name is empty because the message is
  // thrown away and only the fact of failure counts.
  if (decode_text(text.definition, "", page, decoded) || parse_definition(decoded, "", d))
    return false;
  // The sizes are compared first, so the loops below can index both lists with one counter.
  bool same = d.sorted_field == definition.sorted_field && d.screen == definition.screen &&
              d.fields.size() == definition.fields.size() &&
              d.categories.size() == definition.categories.size();
  for (size_t k = 0; same && k < d.fields.size(); ++k)
    same = d.fields[k].name == definition.fields[k].name &&
           d.fields[k].length == definition.fields[k].length;
  for (size_t i = 0; same && i < d.categories.size(); ++i)
    same = d.categories[i].code == definition.categories[i].code &&
           d.categories[i].description == definition.categories[i].description;
  if (!same) return false;
  std::vector<PcRecord> r;
  CsvFormat format{settings.delimiter, page ? page->number() : 0};
  // Parsed against the definition just read back, not the one dumped, so the two texts are tested
  // as a pair.
  if (decode_text(text.csv, "", page, decoded) || parse_records(decoded, "", d, r, format))
    return false;
  return r == records;
}

}  // namespace

std::optional<std::string> dump_database(const std::string& name, const DumpSettings& settings,
                                         DumpText& text) {
  // Needed for raw output too, since messages show names and values through it; settings.page must
  // not be null.
  const CodePage& page = *settings.page;
  const std::string hdr = name + ".HDR", inx = name + ".INX", dta = name + ".DTA";
  std::string message;
  PcDefinition definition;
  if (!read_screen(hdr, definition.screen, message)) return message;

  Database db;
  {
    // Only the definition reader is silenced; the console is restored at the closing brace, on the
    // early return as well.
    QuietConsole quiet;
    if (read_definition_file(name, db) == 0)
      return hdr + " is not a usable definition: it names no field, or a negative length";
  }
  if (std::optional<std::string> wrong = carry_definition(db, page, definition))
    return hdr + ": " + *wrong;

  Descriptor index_fd(open_dos_file(inx));
  // The message is built before the destructors run, so closing another descriptor cannot change
  // errno first.
  if (index_fd.get() < 0) return system_text("open", inx, errno);
  Descriptor data_fd(open_dos_file(dta));
  if (data_fd.get() < 0) return system_text("open", dta, errno);
  // Lent to the Database for read_data_record; data_fd remains the owner and closes it when the
  // function returns.
  db.data_fd = data_fd.get();
  // Tested before the buffer is allocated with this length.
  if (!buffer_size_allowed(db.record_length)) return hdr + ": the record is too long to read";
  FileBuffers buffers;
  buffers.data_record.assign(static_cast<size_t>(db.record_length), '\0');

  // The index's entries up to its trailer ('\' first, the sort field in its
  // byte 2); '/' first marks a deleted one. Unlike a report, which reads an
  // entry cut short from what the buffer held before, the dump stops there.
  IndexCursor cursor(index_fd.get(), db.field_count(), buffers.index_entry);
  std::vector<PcRecord> records;
  // Captures the cursor by reference, so the message names the entry reached at the moment of the
  // call.
  auto damaged = [&] {
    return inx + " ends within index entry " + std::to_string(cursor.position()) +
           ": the index is damaged";
  };
  for (;;) {
    const long n = cursor.read_key();
    if (n < 0) return system_text("read", inx, errno);
    if (n == 0) break;  // no trailer: the walk ends as at one
    const char* key = cursor.key();
    // Tested before the check for a short key, because a closing entry may have fewer bytes than a
    // full key and is still valid.
    if (IndexCursor::is_trailer(key)) {
      // With one field byte 2 is the low byte of the record number's place.
      unsigned sort_field = 0xFF;
      // Two or more fields make the key at least 4 bytes long, so byte 2 lies inside it. With a
      // single field the key is 2 bytes and byte 2 must be fetched as part of the record number:
      // 0x1200 gives 0, the first field.
      if (cursor.key_size() >= 3 && n >= 3) {
        sort_field = static_cast<unsigned char>(key[2]);
      } else if (cursor.key_size() == 2 && n == 2 && cursor.read_record_number() >= 1) {
        sort_field = cursor.record_number() & 0xFFu;
      }
      if (sort_field != 0xFF) {
        // The stored number counts from 0 and the message from 1, so a 3 in a database of three
        // fields is reported as field 4.
        if (sort_field >= db.fields.size())
          return inx + ": the closing entry names field " + std::to_string(sort_field + 1) +
                 " as the sort field, and the database has " + std::to_string(db.fields.size());
        definition.sorted_field = static_cast<int>(sort_field);
      }
      break;
    }
    if (static_cast<size_t>(n) < cursor.key_size()) return damaged();
    const long number_bytes = cursor.read_record_number();
    if (number_bytes < 0) return system_text("read", inx, errno);
    if (number_bytes < 2) return damaged();
    // Reading the number may move the key part into the entry buffer.
    key = cursor.key();
    // Deleted entries are skipped only after their record number is read, otherwise the next
    // read_key would start in the middle of an entry.
    if (IndexCursor::is_deleted(key)) continue;
    const uint16_t record_number = cursor.record_number();
    const long got = read_data_record(db, buffers, record_number);
    if (got < 0) return system_text("read", dta, errno);
    // A record cut short by the end of the file is refused, since the rest of the buffer may still
    // hold bytes of the record before it.
    if (static_cast<size_t>(got) < data_record_size(db, buffers.data_record))
      return "index entry " + std::to_string(cursor.position()) + " names record " +
             std::to_string(record_number) + ", which " + dta + " does not hold whole";
    // Tested before the push, so exactly k_max_records live entries pass and the next one is
    // refused. Deleted entries do not count.
    if (records.size() == k_max_records)
      return inx + " has more than 65535 live entries; mkpcfile writes at most 65535 records";
    PcRecord record(db.fields.size());
    if (std::optional<std::string> wrong = carry_record(
            db, buffers.data_record, key, cursor.position(), record_number, page, record))
      return *wrong;
    records.push_back(std::move(record));
  }

  std::string csv;
  for (size_t k = 0; k < definition.fields.size(); ++k) {
    if (k > 0) csv += settings.delimiter;
    // The last argument marks a row of one column, where an empty value written bare would leave a
    // blank line.
    csv += csv_field(definition.fields[k].name, settings.delimiter, definition.fields.size() == 1);
  }
  csv += '\n';
  // The rows keep the index's order, which is what lets the SORTED line in the definition hold
  // true for the CSV file.
  for (const PcRecord& record : records) {
    for (size_t k = 0; k < record.size(); ++k) {
      if (k > 0) csv += settings.delimiter;
      csv += csv_field(record[k], settings.delimiter, record.size() == 1);
    }
    csv += '\n';
  }
  // `text` is filled before the last check, so the caller must look at the returned message before
  // using it.
  text.definition = to_file_text(
      definition_text(definition, {"Written by mkpcfile --dump. The records are in the CSV file",
                                   "of the same name, in the order of the index."}),
      settings);
  text.csv = to_file_text(csv, settings);
  // Also catches what carry_definition does not test itself. A field name with a blank in it or of
  // more than 12 characters, or a description over 30, is refused by parse_definition and ends
  // here with the general message.
  if (!reads_back(text, definition, records, settings))
    return "the definition or the records of " + name +
           " do not read back the same from text; nothing written";
  return std::nullopt;
}

}  // namespace mkpcfile
