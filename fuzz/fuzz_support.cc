// The shared pieces of the fuzz targets (see fuzz_support.h).

#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "db/database.h"
#include "db/definition_file.h"
#include "platform/exit.h"
#include "reportdef/command_line.h"
#include "reportdef/report_definition.h"

namespace {

// Lives at file scope because set_console is handed its address and the console must outlast every
// input of the run.
SilentConsole g_silent_console;

// Runs at exit. It unlinks the plain files and then the directory without descending, so a
// subdirectory in there would make the final rmdir fail and stay behind.
void remove_work_dir() {
  const std::string& dir = work_dir();
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

}  // namespace

// The environment is read on the first call only; a later change to the variable has no effect.
bool show_output() {
  static const bool show = getenv("RONDAX_FUZZ_SHOW") != nullptr;
  return show;
}

// Written by length, since a string_view need not end in NUL and may hold NUL bytes.
void SilentConsole::write(std::string_view text) {
  if (show_output()) fwrite(text.data(), 1, text.size(), stderr);
}

void install_silent_console() { set_console(&g_silent_console); }

// The first call makes the directory and later calls return the same string. mkdtemp fills in the
// X's inside the pattern itself, so what is returned is the real name. An empty TMPDIR counts as
// unset.
const std::string& work_dir() {
  static const std::string dir = [] {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/rondax-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      perror("mkdtemp");
      abort();
    }
    return pattern;
  }();
  // Registered after dir is built, so at exit the handler runs before dir is destroyed and can
  // still read it.
  static const bool registered = atexit(remove_work_dir) == 0;
  (void)registered;
  return dir;
}

void write_file(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    perror(path.c_str());
    abort();
  }
  // write may take fewer bytes than asked, so it goes on from where it stopped; a result of 0
  // aborts too, so the loop can't spin.
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      perror(path.c_str());
      abort();
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
}

// The way back is kept as a descriptor, not a path, and is opened in the initializer, before chdir
// changes what "." means.
InWorkDir::InWorkDir() : previous_(open(".", O_RDONLY | O_DIRECTORY)) {
  if (previous_ < 0 || chdir(work_dir().c_str()) != 0) {
    perror("chdir");
    abort();
  }
}

InWorkDir::~InWorkDir() {
  if (fchdir(previous_) != 0) {
    perror("fchdir");
    abort();
  }
  close(previous_);
}

// The parts are views into text, so its bytes must outlive them. Separators at the ends or side by
// side give empty parts: "a\n" split at "\n" is "a" and "". The separator must not be empty, or
// the search would never advance.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  parts.push_back(text);
  return parts;
}

std::vector<std::string> command_words(std::string_view text) {
  std::vector<std::string> words;
  // split would give one empty word here; no text means no words.
  if (text.empty()) return words;
  // The length is given because a NUL literal would otherwise count as an empty string.
  for (std::string_view piece : split(text, std::string_view("\0", 1))) {
    std::string word(piece);
    if (!word.empty() && word[0] == '!') {
      for (char& c : word)
        if (c == '/') c = '_';
    }
    words.push_back(std::move(word));
  }
  return words;
}

Database write_fixed_databases() {
  const std::string& dir = work_dir();
  write_file(dir + "/DB.HDR",
             "NAME\r\n12\r\nCITY\r\n10\r\nSTATE\r\n2\r\nCATEGORY#\r\n2\r\nAMOUNT\r\n6\r\n"
             "NOTE\r\n20\r\n"
             "|-----------------------------------------------|\r\n"
             "| * * * * * * * * * * * * * * * * * * * * * * * |\r\n"
             "|  1 - Retail;\xB3  2 - Wholesale;             |\r\n"
             "|  3 - Out of state;\xB3 12 - Government;     |\r\n"
             "\x1A");
  write_file(dir + "/REL.HDR", "NAME\r\n12\r\nPHONE\r\n8\r\nCATEGORY#\r\n2\r\n|\r\n");
  Database db;
  if (read_definition_file(dir + "/DB", db) != 6) abort();
  // The file was read by its full path, but the names kept are bare: they fit the work directory
  // that parse_and_check makes current.
  db.name = "DB";
  db.file_base = "DB";
  disable_translation_without_descriptions(db);
  return db;
}

void parse_and_check(const Database& primary, const std::vector<std::string>& args,
                     bool stdout_is_console) {
  // Declared first so that its destructor restores the directory on the early return after an
  // ExitRequest too.
  InWorkDir in_work_dir;
  ReportDefinition report;
  report.primary = primary;
  int count = 0;
  try {
    count = parse_command_line(args, stdout_is_console, report);
  } catch (const ExitRequest&) {
    return;
  }
  if (count != report.report_field_count()) abort();
  for (const ReportField& field : report.fields) {
    if (field.field_index < 0 || field.field_index >= report.primary.field_count()) abort();
  }
  for (const RelatedField& field : report.related_fields) {
    if (field.field_index < 0 || field.field_index >= report.related.field_count()) abort();
  }
  const ReportSettings& s = report.settings;
  if (count > 0 && s.detail_mode) {
    // 3 line groups need exactly 4 starts, while slot_columns may be longer than records_across.
    if (s.line_group_starts.size() != static_cast<size_t>(s.line_group_count) + 1) abort();
    if (s.slot_columns.size() < static_cast<size_t>(s.records_across)) abort();
  }
}
