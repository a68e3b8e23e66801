// The long options of the command line (see long_options.h).

#include "reportdef/long_options.h"

#include <string_view>

namespace {

// The text after `prefix` when `word` begins with it.
std::optional<std::string_view> after(std::string_view word, std::string_view prefix) {
  // No match differs from an empty rest: "--codepage=" yields an empty view, so the code page is
  // set to an empty string.
  if (!word.starts_with(prefix)) return std::nullopt;
  return word.substr(prefix.size());
}

void add_sum_names(std::string_view list, std::vector<std::string>& names) {
  for (;;) {
    const size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (!name.empty()) names.emplace_back(name);
    // This must come before the prefix is removed: npos + 1 wraps to 0, so the list would never
    // shrink and the loop never end.
    if (comma == std::string_view::npos) return;
    list.remove_prefix(comma + 1);
  }
}

void answer_once(LongOptions& options, LongOptions::Answer answer) {
  // Later answers are ignored, so "--version --help" stays with version.
  if (options.answer == LongOptions::Answer::none) options.answer = answer;
}

void apply(LongOptions& options, const std::string& word) {
  if (word == "--csv") {
    options.export_format = ExportFormat::csv;
  } else if (word == "--json") {
    options.export_format = ExportFormat::json;
  } else if (word == "--utf8") {
    options.utf8 = true;
  } else if (word == "--sort") {
    options.sort = true;
  } else if (word == "--help") {
    answer_once(options, LongOptions::Answer::help);
  } else if (word == "--version") {
    answer_once(options, LongOptions::Answer::version);
  } else if (auto n = after(word, "--codepage=")) {
    options.code_page = std::string(*n);
  } else if (auto list = after(word, "--sum=")) {
    add_sum_names(*list, options.sum_names);
  } else {
    // Words are compared whole, so "--codepage" without its "=" and "--CSV" both end here.
    options.invalid.push_back(word);
  }
}

}  // namespace

LongOptions take_long_options(std::vector<std::string>& words) {
  LongOptions options;
  std::vector<std::string> rest;
  rest.reserve(words.size());
  for (std::string& word : words) {
    if (word.starts_with("--")) {
      apply(options, word);
    } else {
      // Moving leaves an empty or unspecified string behind in words, which is harmless because
      // the whole vector is replaced after the loop.
      rest.push_back(std::move(word));
    }
  }
  words = std::move(rest);
  return options;
}
