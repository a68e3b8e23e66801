// The primary database word (see database_word.h).

#include "db/database_word.h"

#include <unistd.h>

#include "db/database.h"
#include "platform/dos_text.h"
#include "platform/file_lookup.h"

namespace {

// `ending` is upper case.
bool ends_with_folded(std::string_view word, std::string_view ending) {
  return word.size() >= ending.size() &&
         upper_ascii(word.substr(word.size() - ending.size())) == ending;
}

bool definition_opens(std::string_view base) {
  std::string path(base);
  path += ".HDR";
  const int fd = open_dos_file(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

std::string database_base_name(std::string_view word) {
  for (std::string_view ending : {".HDR", ".INX", ".DTA", "."}) {
    // The word must be longer than the ending, so a bare ".HDR" or "." comes back as typed instead
    // of as an empty name.
    if (word.size() > ending.size() && ends_with_folded(word, ending)) {
      // With X.HDR.HDR present, X.HDR is itself a database and is returned whole. Otherwise
      // exactly one ending goes, so SALES.HDR.HDR gives SALES.HDR.
      if (definition_opens(word)) break;
      return std::string(word.substr(0, word.size() - ending.size()));
    }
  }
  return std::string(word);
}
