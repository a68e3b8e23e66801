// mkpcfile's command line, file reading and writing. The three files are
// first written under temporary names and renamed only when all three are
// complete, so that a failed run leaves no half-written database.

#include "mkpcfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "csv.h"
#include "database_files.h"
#include "definition.h"

#ifndef MKPCFILE_VERSION
#define MKPCFILE_VERSION "3.0"
#endif

namespace mkpcfile {

const char k_mkpcfile_help[] =
    "Usage: mkpcfile [OPTION]... DEFINITION CSV\n"
    "Writes a PC-FILE+ database (NAME.HDR, NAME.INX, NAME.DTA) from a readable\n"
    "definition file and a CSV file of records, as the DOS program wrote it.\n"
    "\n"
    "  -o, --output=BASE      write BASE.HDR, BASE.INX and BASE.DTA (default: the\n"
    "                         definition file's name without its extension, in\n"
    "                         capitals, in the current directory)\n"
    "  -s, --sort=F1[,F2...]  sort the index by these fields, in turn (stable;\n"
    "                         letters a-z compare as A-Z); the index names F1 as\n"
    "                         the sort field. Without it the index keeps the\n"
    "                         order of the CSV file and is marked unsorted\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "DEFINITION holds one directive per line; '#' begins a comment line:\n"
    "  FIELD name length      a field, in record order (name: 1 to 12 characters)\n"
    "  SCREEN |text           a line of the data-entry screen\n"
    "  CATEGORY code text     the description of CATEGORY# code 0 to 29 (1 to 30\n"
    "                         characters, no ';' or '|'); needs a CATEGORY# field\n"
    "CSV names the fields on its first line (any order) and holds one record per\n"
    "further line; values longer than their field are an error.\n"
    "\n"
    "Exit status: 0 when the database was written, 1 on bad input or a file\n"
    "error, 2 on a wrong command line. See mkpcfile(1).\n";

namespace {

struct Options {
  std::string definition_path;
  std::string csv_path;
  std::string output_base;
  std::vector<std::string> sort_names;
  bool help = false;
  bool version = false;
};

std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> items;
  size_t start = 0;
  while (true) {
    size_t comma = list.find(',', start);
    items.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

// Fills `options`; returns an error message for a wrong command line.
std::optional<std::string> parse_arguments(const std::vector<std::string>& args, Options& options) {
  std::vector<std::string> files;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_done || a.size() < 2 || a[0] != '-') {
      files.push_back(a);
      continue;
    }
    // An option with a value: "-o X", "--output X" or "--output=X".
    enum class Match { no, yes, missing_value };
    std::string value;
    auto takes_value = [&](const std::string& short_name, const std::string& long_name) {
      if (a == short_name || a == long_name) {
        if (i + 1 >= args.size() || args[i + 1].empty()) return Match::missing_value;
        value = args[++i];
        return Match::yes;
      }
      if (a.compare(0, long_name.size() + 1, long_name + "=") == 0) {
        value = a.substr(long_name.size() + 1);
        return value.empty() ? Match::missing_value : Match::yes;
      }
      return Match::no;
    };
    Match match = Match::no;
    if (a == "--") {
      options_done = true;
    } else if (a == "-h" || a == "--help") {
      options.help = true;
    } else if (a == "--version") {
      options.version = true;
    } else if ((match = takes_value("-o", "--output")) != Match::no) {
      if (match == Match::missing_value) return "option " + a + " needs a value";
      options.output_base = value;
    } else if ((match = takes_value("-s", "--sort")) != Match::no) {
      if (match == Match::missing_value) return "option " + a + " needs a value";
      for (std::string& name : split_list(value)) {
        if (name.empty()) return "--sort: an empty field name in '" + value + "'";
        options.sort_names.push_back(name);
      }
    } else {
      return "unknown option " + a;
    }
  }
  if (options.help || options.version) return std::nullopt;
  if (files.size() != 2)
    return files.size() < 2 ? "a definition file and a CSV file are needed" : "too many file names";
  options.definition_path = files[0];
  options.csv_path = files[1];
  if (options.output_base.empty()) {
    // sales.def -> SALES, in the current directory.
    std::string base = options.definition_path;
    size_t slash = base.rfind('/');
    if (slash != std::string::npos) base.erase(0, slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    for (char& c : base) c = fold_case(c);
    if (base.empty()) return "cannot name the database after '" + options.definition_path + "'; use -o";
    options.output_base = base;
  }
  return std::nullopt;
}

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

bool write_whole_file(const std::string& path, const std::string& bytes, std::string& message) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    message = "cannot create " + path + ": " + strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      message = "cannot write " + path + ": " + strerror(errno);
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) {
    message = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  return true;
}

// Writes all three files or, on failure, none.
bool write_database(const std::string& base, const std::string files[3], std::string& message) {
  static const char* const extensions[3] = {".HDR", ".INX", ".DTA"};
  std::vector<std::string> temporaries;
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) {
    std::string temporary = base + extensions[i] + ".tmp";
    ok = write_whole_file(temporary, files[i], message);
    temporaries.push_back(temporary);
  }
  for (int i = 0; i < 3 && ok; ++i) {
    std::string final_name = base + extensions[i];
    if (rename(temporaries[static_cast<size_t>(i)].c_str(), final_name.c_str()) != 0) {
      message = "cannot rename " + temporaries[static_cast<size_t>(i)] + " to " + final_name + ": " +
                strerror(errno);
      ok = false;
    }
  }
  if (!ok)
    for (const std::string& t : temporaries) unlink(t.c_str());
  return ok;
}

}  // namespace

int mkpcfile_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  if (std::optional<std::string> wrong = parse_arguments(args, options)) {
    err << "mkpcfile: " << *wrong << "\nTry 'mkpcfile --help' for more information.\n";
    return 2;
  }
  if (options.help) {
    out << k_mkpcfile_help;
    return 0;
  }
  if (options.version) {
    out << "mkpcfile (RONDAX) " MKPCFILE_VERSION "\n";
    return 0;
  }

  std::string message;
  std::string definition_text, csv_text;
  if (!read_whole_file(options.definition_path, definition_text, message) ||
      !read_whole_file(options.csv_path, csv_text, message)) {
    err << "mkpcfile: " << message << "\n";
    return 1;
  }
  PcDefinition definition;
  std::vector<PcRecord> records;
  std::optional<InputError> failure = parse_definition(definition_text, options.definition_path, definition);
  if (!failure) failure = parse_records(csv_text, options.csv_path, definition, records);
  if (failure) {
    err << "mkpcfile: " << describe(*failure) << "\n";
    return 1;
  }

  std::vector<int> sort_fields;
  for (const std::string& name : options.sort_names) {
    int k = find_field(definition, name);
    if (k < 0) {
      err << "mkpcfile: --sort: " << options.definition_path << " has no field " << name
          << "\nTry 'mkpcfile --help' for more information.\n";
      return 2;
    }
    sort_fields.push_back(k);
  }
  // The trailer holds the sort field in one byte, and 0xFF means unsorted.
  if (!sort_fields.empty() && sort_fields[0] > 254) {
    err << "mkpcfile: --sort: the first sort field must be one of the first 255 fields\n";
    return 2;
  }

  const std::vector<int> order = sort_order(definition, records, sort_fields);
  const std::string files[3] = {
      definition_file_bytes(definition),
      index_file_bytes(definition, records, order, sort_fields.empty() ? -1 : sort_fields[0]),
      data_file_bytes(definition, records)};
  if (!write_database(options.output_base, files, message)) {
    err << "mkpcfile: " << message << "\n";
    return 1;
  }
  return 0;
}

}  // namespace mkpcfile
