// The two selection tests. They run for every live index entry, so they
// compare in place and allocate nothing. Characters compare as unsigned bytes
// the way strncmp compares them: the first pair that differs decides, and a
// NUL on the entry's or record's side ends it as the smaller one (a value
// never holds a NUL). Bytes past the end of the given keys or record count
// as that NUL, so a short buffer is never read past.

#include "select/evaluate.h"

#include "platform/dos_text.h"

namespace {

inline unsigned char fold(unsigned char c, bool case_sensitive) {
  return case_sensitive ? c : static_cast<unsigned char>(upper_ascii(static_cast<char>(c)));
}

// Compares `n` bytes of `data` from `offset` with the first `n` characters of
// `value` (n <= value.size()); the outcome bit of the data side.
int compare_in_place(std::string_view data, int64_t offset, std::string_view value, size_t n,
                     bool case_sensitive) {
  size_t available = 0;
  if (offset >= 0 && static_cast<uint64_t>(offset) < data.size())
    available = data.size() - static_cast<size_t>(offset);
  const unsigned char* d =
      reinterpret_cast<const unsigned char*>(data.data()) + (available ? offset : 0);
  const unsigned char* v = reinterpret_cast<const unsigned char*>(value.data());
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = i < available ? fold(d[i], case_sensitive) : 0;
    unsigned char b = fold(v[i], case_sensitive);
    if (a != b) return a < b ? k_less : k_greater;
    if (a == 0) break;  // not reached while values hold no NUL
  }
  return k_equal;
}

int compare_position(int64_t position, int32_t number) {
  if (position < number) return k_less;
  return position == number ? k_equal : k_greater;
}

// The common frame: some alternative whose criteria all hold; every record
// when there is no alternative.
template <typename Outcome>
bool list_matches(const SelectionList& list, Outcome outcome) {
  if (list.alternatives.empty()) return true;
  for (const Alternative& alternative : list.alternatives) {
    bool holds = true;
    for (const Criterion& c : alternative.criteria) {
      if ((outcome(c) & c.mask) == 0) {
        holds = false;
        break;
      }
    }
    if (holds) return true;
  }
  return false;
}

}  // namespace

bool index_entry_matches(std::string_view keys, const SelectionList& list,
                         bool case_sensitive, int64_t entry_position) {
  return list_matches(list, [&](const Criterion& c) {
    if (c.field < 0) return compare_position(entry_position, c.number);
    size_t n = c.value.size() < 2 ? c.value.size() : 2;
    int outcome = compare_in_place(keys, int64_t{2} * c.field, c.value, n, case_sensitive);
    // Equal key characters cannot decide: every outcome is still possible.
    return outcome == k_equal ? (k_less | k_equal | k_greater) : outcome;
  });
}

bool record_matches(const std::vector<FieldDef>& fields, std::string_view record,
                    const SelectionList& list, bool case_sensitive,
                    int64_t entry_position) {
  return list_matches(list, [&](const Criterion& c) {
    if (c.field < 0) return compare_position(entry_position, c.number);
    // A criterion built for another field table reads as an empty field.
    int64_t start = static_cast<size_t>(c.field) < fields.size()
                        ? fields[static_cast<size_t>(c.field)].start
                        : -1;
    return compare_in_place(record, start, c.value, c.value.size(), case_sensitive);
  });
}
