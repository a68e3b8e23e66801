// mkpcfile's run: the code page, reading and checking the input, and writing
// the files. Files are first written under temporary names and renamed only
// when all of them are complete, so that a failed run leaves no half-written
// database; a file that exists (in any letter case) is replaced only with
// --force.

#include "mkpcfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "csv.h"
#include "database_files.h"
#include "db/database_word.h"
#include "definition.h"
#include "dump.h"
#include "options.h"
#include "platform/code_page.h"
#include "platform/file_lookup.h"

#ifndef MKPCFILE_VERSION
#define MKPCFILE_VERSION "3.0"
#endif

namespace mkpcfile {

const char k_mkpcfile_help[] =
    "Usage: mkpcfile [OPTION]... DEFINITION CSV\n"
    "  or:  mkpcfile --dump=NAME [-o BASE] [OPTION]...\n"
    "Writes a PC-FILE+ database (NAME.HDR, NAME.INX and NAME.DTA) from a readable\n"
    "definition file and a CSV file of records, as the DOS program wrote it; with\n"
    "--dump, writes a database back into such a pair of files.\n"
    "\n"
    "  -o, --output=BASE      write BASE.HDR, BASE.INX and BASE.DTA (default: the\n"
    "                         definition file's name without its extension, in\n"
    "                         capitals, in the current directory); with --dump,\n"
    "                         BASE.def and BASE.csv (default: NAME.def, NAME.csv)\n"
    "  -s, --sort=F1[,F2...]  sort the index by these fields, in turn (stable;\n"
    "                         letters a-z compare as A-Z); the index names F1 as\n"
    "                         the sort field. Without it the index keeps the\n"
    "                         order of the CSV file and is marked unsorted, or\n"
    "                         sorted by the field of a SORTED line\n"
    "      --delimiter=C      values are separated by C instead of a comma (a\n"
    "                         printable character, or \"tab\")\n"
    "      --codepage=N       the database's code page: 437, 850, 852, 860, 861,\n"
    "                         863, 865 or 866 (default: $RONDAX_CODEPAGE, else 437)\n"
    "      --raw              take the files' bytes as they are, not as UTF-8\n"
    "      --dump=NAME        write database NAME as NAME.def and NAME.csv: its\n"
    "                         definition and its live records in index order\n"
    "      --force            replace files that exist (never replaced otherwise)\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "The files are read as UTF-8 (a byte-order mark is skipped; a Control-Z ends\n"
    "them) and stored in the code page; lengths count the code page's bytes.\n"
    "DEFINITION holds one directive per line; '#' begins a comment line:\n"
    "  FIELD name length      a field, in record order (name: 1 to 12 characters)\n"
    "  SCREEN |text           a line of the data-entry screen\n"
    "  CATEGORY code text     the description of CATEGORY# code 0 to 29 (1 to 30\n"
    "                         characters, no ';' or '|'); needs a CATEGORY# field\n"
    "  SORTED name            the CSV is in the order of this field: the index\n"
    "                         keeps that order and names the field as sort field\n"
    "CSV names the fields on its first line (any order) and holds one record per\n"
    "further line; values longer than their field are an error.\n"
    "\n"
    "Exit status: 0 when the files were written, 1 on bad input, a file that\n"
    "exists or a file error, 2 on a wrong command line. See mkpcfile(1).\n";

namespace {

// Reads a whole file; on failure returns the system's text in `message`.
bool read_whole_file(const std::string& path, std::string& contents, std::string& message) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    message = "cannot open " + path + ": " + strerror(errno);
    return false;
  }
  contents.clear();
  char buffer[65536];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      message = "cannot read " + path + ": " + strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}


struct OutputFile {
  std::string path;   // as mkpcfile names it
  std::string bytes;
  std::string target;  // where it goes: `path`, or with --force the file that exists
};

// The file that `path` names when letters a-z are taken as A-Z, the way
// RONDAX finds a database's files; nullopt when there is none.
std::optional<std::string> existing_file(const std::string& path) {
  std::string found = find_dos_file(path);
  struct stat st;
  if (lstat(found.c_str(), &st) != 0) return std::nullopt;
  return found;
}

std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "X already exists" for the first file of `files` that does; sets the
// targets (with --force the existing file is replaced under its own name).
std::optional<std::string> check_existing(std::vector<OutputFile>& files, bool force) {
  for (OutputFile& f : files) {
    f.target = f.path;
    std::optional<std::string> found = existing_file(f.path);
    if (!found) continue;
    if (force) {
      f.target = *found;
      continue;
    }
    std::string message = f.path + " already exists";
    if (base_name(*found) != base_name(f.path)) message += ", as " + base_name(*found);
    return message + "; nothing written (--force replaces it)";
  }
  return std::nullopt;
}

// Writes `bytes` to a new temporary file beside `target`; returns its name.
bool write_temporary(const std::string& target, const std::string& bytes, std::string& temporary,
                     std::string& message) {
  std::string name = target + ".XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) {
    message = "cannot create " + target + ": " + strerror(errno);
    return false;
  }
  temporary = name;
  // mkstemp makes the file private; a database is as readable as any new file.
  mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (ok) ok = fsync(fd) == 0 || errno == EINVAL;
  if (close(fd) != 0) ok = false;
  if (!ok) message = "cannot write " + target + ": " + strerror(errno);
  return ok;
}

// Puts the temporary file in place of `target`; without --force never over
// an existing file (checked once more here, in the rename itself).
bool put_in_place(const std::string& temporary, const std::string& target, bool force,
                  std::string& message) {
  if (!force) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return true;
    if (errno == EEXIST) {
      message = target + " already exists; nothing written (--force replaces it)";
      return false;
    }
    // A file system without the flag: the names were checked before writing.
    if (errno != EINVAL && errno != ENOSYS) {
      message = "cannot rename " + temporary + " to " + target + ": " + strerror(errno);
      return false;
    }
  }
  if (rename(temporary.c_str(), target.c_str()) == 0) return true;
  message = "cannot rename " + temporary + " to " + target + ": " + strerror(errno);
  return false;
}

// Writes all files or, on failure, none (without --force nothing that existed
// is touched; with it, a failure after the first rename leaves the files that
// were already replaced).
bool write_files(std::vector<OutputFile>& files, bool force, std::string& message) {
  if (std::optional<std::string> exists = check_existing(files, force)) {
    message = *exists;
    return false;
  }
  std::vector<std::string> temporaries;
  bool ok = true;
  for (const OutputFile& f : files) {
    std::string temporary;
    ok = write_temporary(f.target, f.bytes, temporary, message);
    if (!temporary.empty()) temporaries.push_back(temporary);
    if (!ok) break;
  }
  size_t placed = 0;
  for (; ok && placed < files.size(); ++placed)
    ok = put_in_place(temporaries[placed], files[placed].target, force, message);
  if (!ok) {
    for (size_t i = placed; i < temporaries.size(); ++i) unlink(temporaries[i].c_str());
    if (!force)
      for (size_t i = 0; i < placed; ++i) unlink(files[i].target.c_str());
  }
  return ok;
}

// Writes the --help or --version text; a failed write is an error.
int write_text(std::ostream& out, std::ostream& err, const char* text) {
  errno = 0;
  out << text;
  out.flush();
  if (out) return 0;
  const int error = errno;
  err << "mkpcfile: cannot write to standard output";
  if (error != 0) err << ": " << strerror(error);
  err << "\n";
  return 1;
}

const char k_hint[] = "\nTry 'mkpcfile --help' for more information.\n";

std::string code_page_list() {
  std::string list;
  for (int n : code_page_numbers()) list += (list.empty() ? "" : ", ") + std::to_string(n);
  return list;
}

// The code page from --codepage, else RONDAX_CODEPAGE (set and not empty),
// else 437; nullopt after its message.
std::optional<CodePage> choose_code_page(const Options& options, std::ostream& err, int& status) {
  const std::optional<NamedCodePage> named = named_code_page(options.code_page);
  const std::string typed = named ? named->typed : "437";
  const char* source = named ? named->source : nullptr;
  std::optional<int> number = parse_code_page(typed);
  if (!number) {
    err << "mkpcfile: " << (source ? source : "") << ": unknown code page '" << typed << "' (one of "
        << code_page_list() << ")";
    status = options.code_page ? 2 : 1;
    err << (status == 2 ? k_hint : "\n");
    return std::nullopt;
  }
  std::optional<CodePage> page = CodePage::open(*number);
  if (!page) {
    err << "mkpcfile: code page " << *number << ": iconv cannot open CP" << *number << ": "
        << strerror(errno) << "\n";
    status = 1;
  }
  return page;
}

int build(const Options& options, const CodePage& page, std::ostream& err) {
  std::string output_base = options.output_base;
  if (output_base.empty()) {
    // sales.def -> SALES, in the current directory.
    std::string base = base_name(options.definition_path);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    for (char& c : base) c = fold_case(c);
    if (base.empty()) {
      err << "mkpcfile: cannot name the database after '" << options.definition_path
          << "'; use -o" << k_hint;
      return 2;
    }
    output_base = base;
  }
  std::vector<OutputFile> files = {
      {output_base + ".HDR", "", ""}, {output_base + ".INX", "", ""}, {output_base + ".DTA", "", ""}};
  std::string message;
  if (std::optional<std::string> exists = check_existing(files, options.force)) {
    err << "mkpcfile: " << *exists << "\n";
    return 1;
  }

  std::string definition_bytes, csv_bytes;
  if (!read_whole_file(options.definition_path, definition_bytes, message) ||
      !read_whole_file(options.csv_path, csv_bytes, message)) {
    err << "mkpcfile: " << message << "\n";
    return 1;
  }
  const CodePage* input_page = options.raw ? nullptr : &page;
  std::string definition_text, csv_text;
  PcDefinition definition;
  std::vector<PcRecord> records;
  const CsvFormat format{options.delimiter, options.raw ? 0 : page.number()};
  std::optional<InputError> failure =
      decode_text(definition_bytes, options.definition_path, input_page, definition_text);
  if (!failure) failure = parse_definition(definition_text, options.definition_path, definition);
  if (!failure) failure = decode_text(csv_bytes, options.csv_path, input_page, csv_text);
  if (!failure) failure = parse_records(csv_text, options.csv_path, definition, records, format);
  if (failure) {
    err << "mkpcfile: " << describe(*failure) << "\n";
    return 1;
  }

  std::vector<int> sort_fields;
  for (const std::string& name : options.sort_names) {
    int k = find_field(definition, name);
    if (k < 0) {
      err << "mkpcfile: --sort: " << options.definition_path << " has no field " << name << k_hint;
      return 2;
    }
    sort_fields.push_back(k);
  }
  // The trailer holds the sort field in one byte, and 0xFF means unsorted.
  if (!sort_fields.empty() && sort_fields[0] > 254) {
    err << "mkpcfile: --sort: the first sort field must be one of the first 255 fields\n";
    return 2;
  }
  int sort_field = sort_fields.empty() ? definition.sorted_field : sort_fields[0];

  const std::vector<int> order = sort_order(definition, records, sort_fields);
  files[0].bytes = definition_file_bytes(definition);
  files[1].bytes = index_file_bytes(definition, records, order, sort_field);
  files[2].bytes = data_file_bytes(definition, records);
  if (!write_files(files, options.force, message)) {
    err << "mkpcfile: " << message << "\n";
    return 1;
  }
  return 0;
}

int dump(const Options& options, const CodePage& page, std::ostream& err) {
  const std::string name = database_base_name(options.dump_name);
  const std::string base = options.output_base.empty() ? base_name(name) : options.output_base;
  if (base.empty()) {
    err << "mkpcfile: cannot name the dump after '" << options.dump_name << "'; use -o" << k_hint;
    return 2;
  }
  std::vector<OutputFile> files = {{base + ".def", "", ""}, {base + ".csv", "", ""}};
  std::string message;
  if (std::optional<std::string> exists = check_existing(files, options.force)) {
    err << "mkpcfile: " << *exists << "\n";
    return 1;
  }
  DumpText text;
  const DumpSettings settings{&page, options.raw, options.delimiter};
  if (std::optional<std::string> wrong = dump_database(name, settings, text)) {
    err << "mkpcfile: " << *wrong << "\n";
    return 1;
  }
  files[0].bytes = std::move(text.definition);
  files[1].bytes = std::move(text.csv);
  if (!write_files(files, options.force, message)) {
    err << "mkpcfile: " << message << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int mkpcfile_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  if (std::optional<std::string> wrong = parse_options(args, options)) {
    err << "mkpcfile: " << *wrong << k_hint;
    return 2;
  }
  if (options.help) return write_text(out, err, k_mkpcfile_help);
  if (options.version) return write_text(out, err, "mkpcfile (RONDAX) " MKPCFILE_VERSION "\n");

  int status = 0;
  std::optional<CodePage> page = choose_code_page(options, err, status);
  if (!page) return status;
  return options.dump ? dump(options, *page, err) : build(options, *page, err);
}

}  // namespace mkpcfile
