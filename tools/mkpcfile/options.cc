// The command line through getopt_long. getopt's own messages are turned off
// so that every wrong command line gets one message in mkpcfile's words.

#include "options.h"

#include <getopt.h>

#include <cstring>

namespace mkpcfile {

namespace {

enum LongOnly { k_version = 256, k_delimiter, k_codepage, k_raw, k_dump, k_force };

const struct option k_long_options[] = {
    {"output", required_argument, nullptr, 'o'},
    {"sort", required_argument, nullptr, 's'},
    {"delimiter", required_argument, nullptr, k_delimiter},
    {"codepage", required_argument, nullptr, k_codepage},
    {"raw", no_argument, nullptr, k_raw},
    {"dump", required_argument, nullptr, k_dump},
    {"force", no_argument, nullptr, k_force},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, k_version},
    {nullptr, 0, nullptr, 0},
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

// The long options that `word` ("--xy" or "--xy=...") abbreviates.
std::vector<std::string> long_matches(const std::string& word) {
  std::string name = word.substr(2, word.find('=') == std::string::npos ? std::string::npos
                                                                         : word.find('=') - 2);
  std::vector<std::string> matches;
  for (const struct option* o = k_long_options; o->name; ++o)
    if (std::strncmp(o->name, name.c_str(), name.size()) == 0) matches.push_back(o->name);
  return matches;
}

// The message for a long option that getopt refused: unknown, ambiguous, or
// given a value it does not take.
std::string wrong_long_option(const std::string& word) {
  std::vector<std::string> matches = long_matches(word);
  if (matches.size() > 1) {
    std::string list;
    for (const std::string& m : matches) list += (list.empty() ? "--" : ", --") + m;
    return "option " + word.substr(0, word.find('=')) + " is ambiguous (" + list + ")";
  }
  if (matches.size() == 1 && word.find('=') != std::string::npos)
    return "option --" + matches[0] + " takes no value";
  return "unknown option " + word.substr(0, word.find('='));
}

// The character of --delimiter: one printable ASCII character other than a
// blank or a double quote, or a tab (typed as itself, "\t" or "tab").
std::optional<char> parse_delimiter(const std::string& value) {
  if (value == "\t" || value == "\\t" || value == "tab") return '\t';
  if (value.size() != 1) return std::nullopt;
  char c = value[0];
  if (c <= ' ' || c > '~' || c == '"') return std::nullopt;
  return c;
}

}  // namespace

std::optional<std::string> parse_options(const std::vector<std::string>& args, Options& options) {
  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.push_back("mkpcfile");
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  optind = 0;  // a fresh scan (glibc), also when called again
  opterr = 0;
  // "-" first: file names come back in place, as code 1, so that options
  // may follow them whatever POSIXLY_CORRECT says.
  std::vector<std::string> files;
  int c;
  while ((c = getopt_long(argc, argv.data(), "-:ho:s:", k_long_options, nullptr)) != -1) {
    if (c == 1) {
      files.push_back(optarg);
      continue;
    }
    const std::string value = optarg ? optarg : "";
    // The word of the option just read: a missing value is at the end, an
    // empty one ("-o ''") the word after the option.
    std::string word = argv[static_cast<size_t>(optind - 1)];
    if (word.empty() && optind >= 2) word = argv[static_cast<size_t>(optind - 2)];
    if ((c == 'o' || c == 's' || c == k_dump) && value.empty()) c = ':';
    switch (c) {
      case 'h':
        options.help = true;
        break;
      case k_version:
        options.version = true;
        break;
      case 'o':
        options.output_base = value;
        break;
      case 's':
        for (std::string& name : split_list(value)) {
          if (name.empty()) return "--sort: an empty field name in '" + value + "'";
          options.sort_names.push_back(name);
        }
        break;
      case k_delimiter: {
        std::optional<char> d = parse_delimiter(value);
        if (!d)
          return "--delimiter: '" + value +
                 "' is not one printable character other than a blank or '\"', nor a tab";
        options.delimiter = *d;
        break;
      }
      case k_codepage:
        options.code_page = value;
        break;
      case k_raw:
        options.raw = true;
        break;
      case k_dump:
        options.dump = true;
        options.dump_name = value;
        break;
      case k_force:
        options.force = true;
        break;
      case ':':
        return "option " + word + " needs a value";
      default:
        // An unknown letter (getopt names it in optopt), else a long option.
        if (optopt > 0 && optopt < 256 && optopt != 'h')
          return "unknown option -" + std::string(1, static_cast<char>(optopt));
        return wrong_long_option(word);
    }
  }
  // The words after "--".
  files.insert(files.end(), argv.begin() + optind, argv.begin() + argc);

  if (options.help || options.version) return std::nullopt;
  if (options.dump) {
    if (!files.empty()) return "--dump takes no file names besides the database";
    return std::nullopt;
  }
  if (files.size() != 2)
    return files.size() < 2 ? "a definition file and a CSV file are needed" : "too many file names";
  options.definition_path = files[0];
  options.csv_path = files[1];
  return std::nullopt;
}

}  // namespace mkpcfile
