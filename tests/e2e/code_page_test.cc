// Code pages: the one named by --codepage or RONDAX_CODEPAGE (437 when none)
// gives the glyphs of a UTF-8 terminal and of --utf8; a name that is not a
// known code page ends the run before anything is read.

#include <gtest/gtest.h>

#include "named_case.h"
#include "platform/code_page.h"
#include "report_support.h"

namespace {

const std::string k_banner(screens::k_banner);

std::string in_utf8(int code_page, const std::string& bytes) {
  const std::optional<CodePage> page = CodePage::open(code_page);
  std::string out;
  if (page) page->append_utf8(out, bytes);
  return out;
}

struct Unknown : e2e::NamedCase<Unknown> {
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string screen;  // after the banner
};

class UnknownCodePage : public testing::TestWithParam<Unknown> {};

// The message comes after those of the long options and before the usage
// screens, the help menu's credits and the definition file.
TEST_P(UnknownCodePage, EndsTheRunWithStatus1) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  RunOptions o = e2e::in_dir(dir, GetParam().args);
  o.env = GetParam().env;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), k_banner + GetParam().screen) << visible(run.screen());
  EXPECT_EQ(run.output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownCodePage,
    testing::Values(
        Unknown{"LeadingZero", {"SALES", "NAME", "--codepage=0437"}, {},
                "Unknown code page: 0437\n"},
        Unknown{"Empty", {"--codepage=", "SALES"}, {}, "Unknown code page: \n"},
        Unknown{"NotADosCodePage", {"SALES", "--codepage=1252"}, {}, "Unknown code page: 1252\n"},
        Unknown{"LastOneCounts", {"--codepage=850", "SALES", "--codepage=85"}, {},
                "Unknown code page: 85\n"},
        Unknown{"OptionBeforeVariable", {"SALES", "--codepage=999"}, {"RONDAX_CODEPAGE=866"},
                "Unknown code page: 999\n"},
        Unknown{"Variable", {"SALES"}, {"RONDAX_CODEPAGE=cp850"}, "Unknown code page: cp850\n"},
        Unknown{"AfterInvalidOptionBeforeUsage", {"--x", "--codepage=1"}, {},
                "Invalid option: --x\nUnknown code page: 1\n"},
        Unknown{"BeforeTheHelpMenu", {"?", "--codepage=1"}, {}, "Unknown code page: 1\n"}),
    e2e::case_name);

// A variable that is set but empty counts as unset; a good code page of the
// variable or of the option changes nothing of the listing written to a file.
TEST(CodePage, EmptyVariableAndKnownCodePagesRunAsUsual) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  const std::string listing =
      e2e::sales_layout() + "\nDatabase is unsorted\n" + e2e::record_count(2);
  struct Case {
    std::vector<std::string> args, env;
  };
  for (const Case& c : {Case{{"SALES"}, {"RONDAX_CODEPAGE="}},
                        Case{{"SALES"}, {"RONDAX_CODEPAGE=866"}},
                        Case{{"SALES", "--codepage=852"}, {"RONDAX_CODEPAGE=x"}}}) {
    RunOptions o = e2e::in_dir(dir, c.args);
    o.env = c.env;
    PtyRun run(o);
    EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
    EXPECT_EQ(run.screen(), k_banner + std::string(screens::k_printer_defaults));
    EXPECT_EQ(run.output(), listing);
  }
}

// Every byte 128-255 in the values and a title byte above 127, on pages of 8
// lines: under --utf8 the report is the plain report with each byte turned
// into its glyph, form feeds, line ends and columns included, so the page
// arithmetic counted the bytes.
TEST(Utf8Report, IsThePlainReportInTheCodePagesGlyphs) {
  TempDir dir;
  FixtureDatabase db;
  db.name = "BYTES";
  db.fields = {{"TEXT", 32}, {"N", 2}};
  for (int row = 0; row < 4; ++row) {
    std::string text;
    for (int i = 0; i < 32; ++i) text += static_cast<char>(128 + 32 * row + i);
    db.records.push_back({text, std::to_string(row)});
  }
  write_database(dir.path(), db);
  const std::vector<std::string> report = {"BYTES", "N", "TEXT", "/D", "/1", "/L8",
                                           "/TCaf\x82 report"};
  auto run_report = [&](std::vector<std::string> extra, std::vector<std::string> env) {
    std::vector<std::string> args = report;
    args.insert(args.end(), extra.begin(), extra.end());
    RunOptions o = e2e::in_dir(dir, args);
    o.env = std::move(env);
    PtyRun run(o);
    EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
    return run.output();
  };
  const std::string plain = run_report({}, {});
  ASSERT_NE(plain.find(db.records[3][0]), std::string::npos) << visible(plain);
  ASSERT_NE(plain.find('\f'), std::string::npos);

  const std::string utf8 = run_report({"--utf8"}, {});
  EXPECT_EQ(utf8, in_utf8(437, plain));
  EXPECT_NE(utf8.find("Caf\xC3\xA9 report"), std::string::npos);  // 130: e acute
  EXPECT_NE(utf8.find("\xC3\x87\xC3\xBC"), std::string::npos);    // 128, 129: C cedilla, u umlaut
  EXPECT_NE(utf8.find("\xE2\x96\xA0\xC2\xA0"), std::string::npos);  // 254, 255

  EXPECT_EQ(run_report({"--utf8"}, {"RONDAX_CODEPAGE=866"}), in_utf8(866, plain));
  const std::string cp850 = run_report({"--codepage=850", "--utf8"}, {});
  EXPECT_EQ(cp850, in_utf8(850, plain));
  EXPECT_NE(cp850.find("\xC3\xB8"), std::string::npos);  // 155 in code page 850: o slash
  // Without --utf8 the code page changes nothing of a report to a file.
  EXPECT_EQ(run_report({"--codepage=866"}, {}), plain);
}

// A CP850 and a CP866 database on a UTF-8 terminal: the report on the screen
// and the field names in the console's key lines show the code page's
// glyphs, with or without --utf8; --utf8 to a file gives the same text.
TEST(CodePage, DatabaseTextOnAUtf8Terminal) {
  if (!locale_available("C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale on this machine";
  struct Case {
    const char* label;
    int code_page;
    std::string field_name, value;  // code page bytes
    std::string shown_name, shown_value;
  };
  const Case cases[] = {
      {"850", 850, "N\x9B", "S\x9Bren Stra\xE1" "e", "N\xC3\xB8", "S\xC3\xB8ren Stra\xC3\x9F" "e"},
      {"866", 866, "N\x8E", "\x8C\xAE\xE1\xAA\xA2\xA0", "N\xD0\x9E",
       "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    FixtureDatabase db;
    db.name = "TOWNS";
    db.fields = {{c.field_name, 12}};
    db.records = {{c.value}};
    write_database(dir.path(), db);
    const std::string code_page = "--codepage=" + std::to_string(c.code_page);
    const std::string line =
        "1 record  has  " + c.shown_name + "=" + c.shown_value +
        std::string(12 - c.value.size(), ' ') + "\n";
    for (bool utf8 : {false, true}) {
      std::vector<std::string> args = {"TOWNS", "N", code_page};
      if (utf8) args.push_back("--utf8");
      RunOptions o = e2e::in_dir(dir, args);
      o.locale = "C.UTF-8";
      o.output_to = OutputTo::terminal;
      PtyRun run(o);
      ASSERT_TRUE(run.press("Press any key to continue", "\r")) << visible(run.screen());
      EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
      EXPECT_NE(run.screen().find("key #1 is " + c.shown_name + "\n"), std::string::npos)
          << visible(run.screen());
      EXPECT_NE(run.screen().find(line), std::string::npos) << visible(run.screen());
    }
    RunOptions o = e2e::in_dir(dir, {"TOWNS", "N", code_page, "--utf8"});
    o.locale = "C.UTF-8";
    PtyRun run(o);
    EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
    EXPECT_NE(run.output().find(line), std::string::npos) << visible(run.output());
    EXPECT_NE(run.screen().find("key #1 is " + c.shown_name + "\n"), std::string::npos);
  }
}

}  // namespace
