// The long options: which words are taken out of the command line, what each
// one sets, which of several counts, and what is left for the ordinary
// command-line grammar.

#include "reportdef/long_options.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

std::string joined(const Words& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : "|") + w;
  return text;
}

// What was set, in one line: "csv utf8 sort cp=850 sum=A|B help invalid=--x|--y".
std::string described(const LongOptions& o) {
  std::string text;
  auto add = [&](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
  if (o.export_format == ExportFormat::csv) add("csv");
  if (o.export_format == ExportFormat::json) add("json");
  if (o.utf8) add("utf8");
  if (o.sort) add("sort");
  if (o.code_page) add("cp=" + *o.code_page);
  if (!o.sum_names.empty()) add("sum=" + joined(o.sum_names));
  if (o.answer == LongOptions::Answer::help) add("help");
  if (o.answer == LongOptions::Answer::version) add("version");
  if (!o.invalid.empty()) add("invalid=" + joined(o.invalid));
  return text;
}

TEST(LongOptions, TakesTheDoubleDashWordsAndKeepsTheRestInOrder) {
  struct Case {
    Words words;
    const char* rest;
    const char* options;
  } cases[] = {
      {{"SALES", "NAME", "/D", "-x", "-"}, "SALES|NAME|/D|-x|-", ""},
      {{}, "", ""},
      {{"--sort", "SALES", "--utf8", "NAME", "/D"}, "SALES|NAME|/D", "utf8 sort"},
      {{"/T", "--csv", "NAME"}, "/T|NAME", "csv"},
      // The last of --csv and --json counts, and the last code page, as typed.
      {{"--csv", "SALES", "--json"}, "SALES", "json"},
      {{"--json", "--csv"}, "", "csv"},
      {{"--codepage=850", "--codepage=0437"}, "", "cp=0437"},
      {{"--codepage="}, "", "cp="},
      {{"--codepage=8=5,0"}, "", "cp=8=5,0"},
      // Sums add up in order; empty names are dropped.
      {{"--sum=AMOUNT,,qty", "X", "--sum=", "--sum=,", "--sum=,AMOUNT,"}, "X",
       "sum=AMOUNT|qty|AMOUNT"},
      {{"--sum=a/b c"}, "", "sum=a/b c"},
      // The first of --help and --version counts.
      {{"--version", "SALES", "--help"}, "SALES", "version"},
      {{"--help", "--version", "--help"}, "", "help"},
      // Anything else is invalid, in command-line order, beside the valid ones.
      {{"--", "SALES", "--codepage", "--sum", "--CSV", "--help=x", "--csvx", "---csv", "--Help",
        "--utf-8", "--sort "},
       "SALES", "invalid=--|--codepage|--sum|--CSV|--help=x|--csvx|---csv|--Help|--utf-8|--sort "},
      {{"--x", "--csv", "--y", "--help"}, "", "csv help invalid=--x|--y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.words));
    Words words = c.words;
    const LongOptions o = take_long_options(words);
    EXPECT_EQ(joined(words), c.rest);
    EXPECT_EQ(described(o), c.options);
  }
}

}  // namespace
