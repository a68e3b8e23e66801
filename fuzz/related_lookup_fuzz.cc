// Fuzz target: the related record lookup over damaged related files, checked
// against a plain model of it: at every heading, the related index read from
// its first entry, one entry at a time, and the data record of every live
// entry whose two key characters match read until one holds the key. After
// every lookup the result, the related record buffer and any message that
// ended the run must be the model's. The input is
//
//   byte 0      field count F (1 + byte % 4)
//   bytes 1-F   field lengths (byte % 24)
//   byte F+1    the related key field (byte % F)
//   byte F+2    length of the looked-up value (report field 0, byte % 24)
//   then, split by k_part_separator (fuzz_support.h):
//   part 0      REL.INX
//   part 1      REL.DTA
//   part 2      the looked-up values, one per line
//
// The record length is the sum of the field lengths plus one, as the
// definition reader makes it.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/database.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "reportdef/report_definition.h"
#include "writer/related_lookup.h"

namespace {

// Keeps every message, for the comparison with the model's.
class RecordingConsole : public Console {
 public:
  void write(std::string_view text) override { text_.append(text); }
  unsigned char read_raw_key() override { return 13; }
  std::string take() {
    std::string t;
    t.swap(text_);
    return t;
  }

 private:
  std::string text_;
};

RecordingConsole g_console;

// Reads up to `size` bytes as one plain read of a regular file gives them.
long read_some(int fd, char* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, into + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

// The plain lookup, with the buffers that persist from one lookup to the
// next. Messages go to `messages`; `ended` is set when the run would end.
struct Model {
  const Database& db;
  int key_field;
  int index_fd;
  int data_fd;
  std::string entry;
  std::string record;
  std::string messages;
  bool ended = false;

  Model(const Database& d, int k, int index, int data)
      : db(d),
        key_field(k),
        index_fd(index),
        data_fd(data),
        entry(2 * static_cast<size_t>(d.field_count()), '\0'),
        record(static_cast<size_t>(d.record_length), '\0') {}

  void fail(const char* message, int error) {
    messages += db.name + ":" + message + ": " +
                (error == 0 || strerror(error)[0] == '\0' ? "Unknown error" : strerror(error)) +
                "\n";
    ended = true;
  }

  // Compares `a` and `b` as texts of at most `n` characters, ended by NUL.
  static bool same_text(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
      if (a[i] == '\0') return true;
    }
    return true;
  }

  int find(const std::string& value) {
    if (lseek(index_fd, 0, SEEK_SET) != 0) abort();
    const FieldDef& key = db.fields[static_cast<size_t>(key_field)];
    // The value with a terminator after it, as the value buffer holds it.
    const std::string text = value + '\0';
    for (;;) {
      const long got = read_some(index_fd, entry.data(), entry.size());
      if (got < 0) {
        fail("Error reading relational database index file", errno);
        return 0;
      }
      if (got == 0) return 0;
      unsigned char number[2];
      const long n = read_some(index_fd, reinterpret_cast<char*>(number), 2);
      if (n < 2) return 0;
      if (entry[0] == '\\') return 0;
      if (entry[0] == '/') continue;
      if (!same_text(entry.data() + 2 * key_field, text.data(), 2)) continue;
      const uint16_t record_number = static_cast<uint16_t>(number[0] | number[1] << 8);
      const int64_t offset = static_cast<int64_t>(static_cast<uint16_t>(record_number - 1)) *
                             db.record_length;
      const long read = static_cast<long>(pread(data_fd, record.data(), record.size(), offset));
      if (read <= 0) {
        fail("Error reading relational database data file", read < 0 ? errno : 0);
        return 0;
      }
      // The key field compared with a terminator after the record.
      const std::string terminated = record + '\0';
      if (same_text(terminated.data() + key.start, text.data(),
                    static_cast<size_t>(key.length))) {
        return 1;
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  set_console(&g_console);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int field_count = 1 + data[0] % 4;
  if (size < static_cast<size_t>(field_count) + 3) return 0;
  Database db;
  db.name = "REL";
  db.file_base = "REL";
  int64_t start = 0;
  for (int i = 0; i < field_count; ++i) {
    const int length = data[1 + i] % 24;
    db.fields.push_back({"F" + std::to_string(i), start, length});
    start += length;
  }
  db.record_length = start + 1;
  const int key_field = data[1 + field_count] % field_count;
  const size_t value_length = data[2 + field_count] % 24;
  const size_t head = static_cast<size_t>(field_count) + 3;
  std::vector<std::string_view> parts = split(as_text(data + head, size - head), k_part_separator);
  parts.resize(3);

  InWorkDir in_work_dir;
  write_file("REL.INX", parts[0]);
  write_file("REL.DTA", parts[1]);
  std::vector<std::string> values;
  for (std::string_view line : split(parts[2], "\n")) {
    std::string value(line.substr(0, value_length));
    value.resize(value_length, '\0');
    values.push_back(value);
  }
  if (values.size() > 64) values.resize(64);

  ReportDefinition report;
  report.related = db;
  report.related.index_fd = open("REL.INX", O_RDONLY | O_CLOEXEC);
  report.related.data_fd = open("REL.DTA", O_RDONLY | O_CLOEXEC);
  report.related_key_field = key_field;
  RelatedLookup lookup;
  lookup.buffers.index_entry.assign(2 * static_cast<size_t>(field_count), '\0');
  // As the files are opened: the record buffer holds what the data file can
  // give, the rest of a record reads as its tail.
  lookup.buffers.data_record.assign(
      std::min(static_cast<size_t>(db.record_length), parts[1].size()), '\0');
  Model model(db, key_field, open("REL.INX", O_RDONLY | O_CLOEXEC),
              open("REL.DTA", O_RDONLY | O_CLOEXEC));
  if (report.related.index_fd < 0 || report.related.data_fd < 0 || model.index_fd < 0 ||
      model.data_fd < 0) {
    abort();
  }
  g_console.take();

  for (const std::string& value : values) {
    bool found = false;
    bool ended = false;
    try {
      found = find_related_record(report, lookup, value);
    } catch (const ExitRequest&) {
      ended = true;
    }
    const bool expected = model.find(value) == 1;
    const std::string messages = g_console.take();
    if (ended != model.ended || messages != model.messages) {
      fprintf(stderr, "lookup of \"%s\": messages \"%s\", the model's \"%s\"\n", value.c_str(),
              messages.c_str(), model.messages.c_str());
      abort();
    }
    if (ended) break;
    std::string got = lookup.buffers.data_record;
    got.resize(model.record.size(), lookup.buffers.tail);
    if (found != expected || got != model.record) {
      fprintf(stderr, "lookup of \"%s\": found %d, the model %d; records %s\n", value.c_str(),
              found, expected, got == model.record ? "equal" : "differ");
      abort();
    }
  }
  for (int fd : {report.related.index_fd, report.related.data_fd, model.index_fd, model.data_fd})
    close(fd);
  return 0;
}
