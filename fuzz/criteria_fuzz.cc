// Fuzz target: the bytes are selection criteria. Each line goes through
// parse_criteria_line against a small fixed field table; then the whole text
// is read by read_selection_criteria from a file, as standard input would
// be, and the selection is evaluated on a fixed index entry and record.

#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/database.h"
#include "fuzz_support.h"
#include "platform/exit.h"
#include "platform/text_reader.h"
#include "select/criteria.h"
#include "select/evaluate.h"

namespace {

// NAME 10, CITY 8, STATE 2, CATEGORY# 2, EMPTY 0, AMOUNT 6: record of 29 bytes.
std::vector<FieldDef> make_fields() {
  std::vector<FieldDef> fields;
  int64_t start = 0;
  for (auto [name, length] : {std::pair<const char*, int>{"NAME", 10}, {"CITY", 8}, {"STATE", 2},
                              {"CATEGORY#", 2}, {"EMPTY", 0}, {"AMOUNT", 6}}) {
    fields.push_back(FieldDef{name, start, length});
    start += length;
  }
  return fields;
}

const std::vector<FieldDef> k_fields = make_fields();
const std::string k_record = "Smith     Boston  MA3 000125\r";
const std::string k_keys = "SmBoMA3   00";  // two key characters per field

void check(const Alternative& alternative) {
  for (const Criterion& c : alternative.criteria) {
    if (c.mask < 1 || c.mask > 6) abort();
    if (c.field < -1 || c.field >= static_cast<int>(k_fields.size())) abort();
    if (c.field >= 0 &&
        c.value.size() > static_cast<size_t>(k_fields[static_cast<size_t>(c.field)].length))
      abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  install_silent_console();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = as_text(data, size);
  SelectionList by_line;
  for (std::string_view line : split(text, "\n")) {
    Alternative alternative;
    if (parse_criteria_line(line, k_fields, alternative)) {
      check(alternative);
      by_line.alternatives.push_back(std::move(alternative));
    }
  }

  const std::string path = work_dir() + "/CRITERIA";
  write_file(path, text);
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) abort();
  TextReader reader(fd, true);
  SelectionList list;
  try {
    read_selection_criteria(reader, k_fields, list);
  } catch (const ExitRequest&) {
    abort();  // a regular file never fails to read
  }
  for (const Alternative& alternative : list.alternatives) check(alternative);

  for (const SelectionList* l : {&by_line, &list}) {
    for (bool case_sensitive : {false, true}) {
      for (int32_t position : {1, 7, 40000}) {
        index_entry_matches(k_keys, *l, case_sensitive, position);
        record_matches(k_fields, k_record, *l, case_sensitive, position);
      }
    }
  }
  return 0;
}
