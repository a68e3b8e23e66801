/*
 * Turns a FixtureDatabase into the bytes of its definition, index and data files and writes them
 * to a directory the caller names. write_database joins the three byte builders with write_file; a
 * test can also call a builder itself and alter the bytes before writing them. Records are
 * numbered from 1 by their place in the records vector, and index entries refer to them by that
 * number. Files written into a TempDir last only as long as that object.
 */
#include "fixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Cuts first and then fills, so the result has exactly the given length: at length 4, "abcdef"
// becomes "abcd" and "ab" gains two blanks.
std::string padded(const std::string& value, int length) {
  std::string v = value.substr(0, static_cast<size_t>(length));
  v.resize(static_cast<size_t>(length), ' ');
  return v;
}

std::string record_bytes(const FixtureDatabase& db, const std::vector<std::string>& values) {
  std::string record;
  // Looping over the fields rather than the values keeps the record length fixed: missing values
  // become blanks and surplus ones are ignored.
  for (size_t k = 0; k < db.fields.size(); ++k)
    record += padded(k < values.size() ? values[k] : std::string(), db.fields[k].length);
  record += '\r';
  return record;
}

std::string keys_of(const FixtureDatabase& db, const std::vector<std::string>& values) {
  std::string keys;
  for (size_t k = 0; k < db.fields.size(); ++k)
    keys += padded(k < values.size() ? values[k] : std::string(), 2);
  return keys;
}

void remove_tree(const std::string& path) {
  struct stat st;
  // lstat does not follow symbolic links, so a link to a directory is itself unlinked and the
  // target keeps its contents.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        remove_tree(path + "/" + name);
      }
      closedir(dir);
    }
    chmod(path.c_str(), 0700);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

}  // namespace

std::vector<std::string> category_screen(const std::vector<std::pair<int, std::string>>& categories) {
  std::vector<std::string> screen;
  screen.push_back("|                      Data entry screen                      |");
  screen.push_back("| * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * |");
  for (size_t i = 0; i < categories.size(); i += 2) {
    char first[80];
    snprintf(first, sizeof first, "| %2d - %s;", categories[i].first, categories[i].second.c_str());
    std::string line = first;
    if (i + 1 < categories.size()) {
      char second[80];
      snprintf(second, sizeof second, " %2d - %s;", categories[i + 1].first,
               categories[i + 1].second.c_str());
      line += '\xB3';
      line += second;
    }
    line += "   |";
    screen.push_back(line);
  }
  return screen;
}

std::string definition_bytes(const FixtureDatabase& db) {
  std::string text;
  for (const FixtureField& f : db.fields) {
    text += f.name + "\r\n";
    text += std::to_string(f.length) + "\r\n";
  }
  for (const std::string& line : db.screen) text += line + "\r\n";
  return text;
}

std::string index_bytes(const FixtureDatabase& db) {
  const size_t key_size = 2 * db.fields.size();
  std::vector<FixtureEntry> entries = db.entries;
  if (entries.empty()) {
    for (size_t r = 0; r < db.records.size(); ++r) {
      FixtureEntry e;
      e.record_number = static_cast<int>(r + 1);
      entries.push_back(e);
    }
  }
  std::string bytes;
  for (const FixtureEntry& e : entries) {
    std::string keys;
    if (e.keys) {
      keys = *e.keys;
    } else if (e.record_number >= 1 && static_cast<size_t>(e.record_number) <= db.records.size()) {
      keys = keys_of(db, db.records[static_cast<size_t>(e.record_number - 1)]);
    }
    // An entry whose record number matches no record arrives here with empty keys and gets blanks;
    // explicit keys of the wrong length are cut or filled, so entries stay equally long.
    keys.resize(key_size, ' ');
    // The mark replaces the first key character: "Boston" is indexed as "/o", while the data file
    // still holds the full value.
    if (e.deleted && key_size > 0) keys[0] = '/';
    bytes += keys;
    // Low byte first: record 300 is 0x012C and is stored as 2C 01.
    bytes += static_cast<char>(e.record_number & 0xFF);
    bytes += static_cast<char>((e.record_number >> 8) & 0xFF);
  }
  std::string trailer(key_size + 2, '\0');
  if (!trailer.empty()) trailer[0] = '\\';
  // Without fields the trailer has just 2 bytes, so there is no byte 2 to set.
  if (trailer.size() > 2) trailer[2] = static_cast<char>(db.sort_field < 0 ? 0xFF : db.sort_field);
  bytes += trailer;
  return bytes;
}

std::string data_bytes(const FixtureDatabase& db) {
  std::string bytes;
  for (const auto& values : db.records) bytes += record_bytes(db, values);
  return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_database(const std::string& dir, const FixtureDatabase& db) {
  write_file(dir + "/" + db.name + ".HDR", definition_bytes(db));
  write_file(dir + "/" + db.name + ".INX", index_bytes(db));
  write_file(dir + "/" + db.name + ".DTA", data_bytes(db));
}

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/rondax-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy of
  // the pattern.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() { remove_tree(path_); }
