// Writes the seed corpora of the fuzz targets: small valid inputs, made with
// the test fixture writer so that they have the byte layout the DOS product
// wrote. Usage: fuzz_make_seeds CORPUS_DIR (normally fuzz/corpus).

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"
#include "fuzz_support.h"

namespace {

// Set by main before the first seed call, which builds its paths from it.
std::string g_root;

// The result of mkdir is ignored because an earlier seed of the same target has usually made the
// directory; if it is really missing, write_file aborts. A seed of the same name is replaced.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::string dir = g_root + "/" + target;
  mkdir(dir.c_str(), 0755);
  write_file(dir + "/" + name, bytes);
}

// Words joined by NUL, as the command-line targets split them.
std::string words(const std::vector<std::string>& list) {
  std::string text;
  for (size_t i = 0; i < list.size(); ++i) {
    // The NUL goes between words, not after the last, so {"A", "B"} is three bytes and
    // command_words gives back the same two words.
    if (i > 0) text += '\0';
    text += list[i];
  }
  return text;
}

// The records already stand in STATE order and, within a state, in CITY order, with repeats of
// both, so groups of more than one record occur. Category 12 fills the two-character field.
FixtureDatabase sales() {
  FixtureDatabase db;
  db.name = "DB";
  db.fields = {{"NAME", 10}, {"CITY", 8}, {"STATE", 2}, {"CATEGORY#", 2}, {"AMOUNT", 6}};
  db.records = {{"Adams", "Boston", "MA", "1", "000125"},  {"Baker", "Boston", "MA", "2", "001200"},
                {"Clark", "Salem", "MA", "3", "000050"},   {"Davis", "Albany", "NY", "1", "002500"},
                {"Evans", "Albany", "NY", "12", "000075"}, {"Frank", "Troy", "NY", "2", "000300"}};
  db.screen = category_screen({{1, "Retail"}, {2, "Wholesale"}, {3, "Out of state"}, {12, "Government"}});
  db.sort_field = 2;
  return db;
}

// A deleted entry, keys that differ from the record's, a record number past
// the end of the data file (last, as it ends the run), an unsorted trailer.
FixtureDatabase damaged() {
  FixtureDatabase db;
  db.name = "DB";
  db.fields = {{"KEY", 4}, {"TEXT", 12}};
  db.records = {{"A1", "first"}, {"B2", "second"}, {"a1", "third"}};
  db.screen = {"|"};
  // Only three records exist, so 9 lies past the end. Record 3 holds the key "a1" but is entered
  // under "B2  " (two characters for each of the two fields), and record 1 is entered twice.
  db.entries = {{1, false, {}}, {2, true, {}}, {3, false, std::string("B2  ")}, {1, false, {}},
                {9, false, std::string("Z9  ")}};
  return db;
}

// The related database of the "@REL" seeds: keyed by STATE like sales().
FixtureDatabase states() {
  FixtureDatabase db;
  db.name = "REL";
  db.fields = {{"CAPITAL", 8}, {"STATE", 2}, {"CATEGORY#", 2}, {"GOVERNOR", 12}};
  // MA comes twice, so a lookup by STATE meets a duplicate key, and category 7 has no description
  // on the screen below.
  db.records = {{"Albany", "NY", "3", "Hochul"}, {"Boston", "MA", "1", "Healey"},
                {"Hartford", "CT", "2", "Lamont"}, {"Salem", "MA", "7", "Second"}};
  db.screen = category_screen({{1, "Coast"}, {2, "Inland"}, {3, "Lakes"}});
  return db;
}

// A report input: flags byte, then the parts; the related database's three
// files after them when `related` is given.
std::string report_input(unsigned flags, const FixtureDatabase& db,
                         const std::vector<std::string>& list, const std::string& criteria,
                         const FixtureDatabase* related = nullptr) {
  // Separators stand between parts, so an empty word list or empty criteria still keeps its place:
  // five parts, or eight with a related database.
  std::string bytes(1, static_cast<char>(flags));
  bytes += definition_bytes(db);
  bytes += k_part_separator;
  bytes += index_bytes(db);
  bytes += k_part_separator;
  bytes += data_bytes(db);
  bytes += k_part_separator;
  bytes += words(list);
  bytes += k_part_separator;
  bytes += criteria;
  if (related != nullptr) {
    for (const std::string& part :
         {definition_bytes(*related), index_bytes(*related), data_bytes(*related)}) {
      bytes += k_part_separator;
      bytes += part;
    }
  }
  return bytes;
}

// A related lookup input: field count, lengths, key field, value length,
// then the index, the data file and the values looked up.
std::string lookup_input(const FixtureDatabase& db, int key_field, int value_length,
                         const std::string& values) {
  // The count is stored less one and each length takes one byte. For states() with key field 1 and
  // value length 2 the header is 3, 8 2 2 12, 1, 2; the index follows at once, without a
  // separator.
  std::string bytes(1, static_cast<char>(db.fields.size() - 1));
  for (const FixtureField& f : db.fields) bytes += static_cast<char>(f.length);
  bytes += static_cast<char>(key_field);
  bytes += static_cast<char>(value_length);
  bytes += index_bytes(db);
  bytes += k_part_separator;
  bytes += data_bytes(db);
  bytes += k_part_separator;
  bytes += values;
  return bytes;
}

// Output programs (see output_fuzz.cc).
std::string output_input(unsigned mode) {
  std::string bytes(1, static_cast<char>(mode));
  const std::string title = "Report for \xB3 DB \xC4\xC4\n";
  bytes += '\0';
  // The length is a single byte, so the title must stay within 255 bytes; it has 19 here. Its
  // three bytes above 0x7F each become several bytes in UTF-8.
  bytes += static_cast<char>(title.size());
  bytes += title;
  bytes += "\x02\x00\x14";              // 20 blanks
  bytes += "\x03=\x00\x30";             // 48 '='
  // The width byte 0x8A is 138, and 4 x (138 - 128) = 40: the five letters come after 35 blanks.
  bytes += "\x04\x8a\x05total";         // printf, width 40
  bytes += "\x01\x0c";                   // form feed
  bytes += "\x05";                        // flush
  bytes += "\x06\xdb\x10\x00";           // 65536 bytes 0xDB
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  // Makes the last directory of the path only; its parent must exist.
  mkdir(g_root.c_str(), 0755);

  seed("definition_file_fuzz", "sales", definition_bytes(sales()));
  seed("definition_file_fuzz", "damaged", definition_bytes(damaged()));
  // The literal is broken after \x1A because the A and F of AFTER are hex digits and would be read
  // as part of the escape.
  seed("definition_file_fuzz", "lf-and-control-z",
       "NAME\n10\nCATEGORY#\n2\n|\n| * * * *\n|  0 - None;\xB3 29 - Last one;  |\n\x1A" "AFTER\n5\n");
  // The target aborts on a negative length in the finished table, so read_definition_file must not
  // let -3 through.
  seed("definition_file_fuzz", "negative-length", "  \r\n\tNAME   first word\r\n-3\r\n");

  seed("criteria_fuzz", "fields", "NAME=\"Smith\"\nCITY>=\"B\"&STATE!=\"NY\"\nAMOUNT<\"001000\"\n");
  // The target also parses the text line by line, so there the line after END reaches
  // parse_criteria_line as well.
  seed("criteria_fuzz", "position", "#<10\n# >= -3 & CATEGORY#=\"3\"\nEND\nNAME=\"never read\"\n");
  // NOSUCH is not in the target's field table and one quote stays open. A line that the parser
  // turns down is passed over, not reported.
  seed("criteria_fuzz", "invalid",
       "NOSUCH=\"x\"\nNAME!\"x\"\nNAME=\"open\n   \nST<>\"MA\"\nCI=\"\"\nNAME=\"a\"&\n\nCITY=\"late\"\n");

  seed("argument_file_fuzz", "fields", "NAME/\"Last name\" CITY/Town STATE\r\n/D /H /A2 /W120\r\n");
  seed("argument_file_fuzz", "title", "/T\"Sales by state\" /1S STATE /N\n  NAME /I4 /E,  AMOUNT\n");
  // REL and its PHONE field come from write_fixed_databases, not from states().
  seed("argument_file_fuzz", "related", "/1 NAME CITY @REL @PHONE @/I3 @CATEGORY# @/N\n");
  seed("argument_file_fuzz", "errors", "NAME/ CITY\n/T \"unclosed\n");

  // The words start after the database name; the target puts the program and "DB" in front.
  seed("command_line_fuzz", "summary", words({"STATE", "CITY", "/S"}));
  seed("command_line_fuzz", "detail",
       words({"/D", "/2S", "STATE", "CITY", "NAME/", "Customer", "AMOUNT/Total", "/I3", "/A2",
              "/W100", "/T", "Sales", "/#", "/M4"}));
  // The target writes the ARGS file named here when it starts.
  seed("command_line_fuzz", "related", words({"/1", "NAME", "CATEGORY#", "@REL", "@PHONE", "@/N", "!ARGS"}));
  // The empty first word makes the seed begin with a NUL.
  seed("command_line_fuzz", "odd", words({"", "/A0", "/W-1", "/Q", "NAME/", "/E", "/TTitle", "/L0"}));

  seed("report_fuzz", "summary", report_input(0, sales(), {"STATE", "CITY"}, ""));
  seed("report_fuzz", "detail",
       report_input(0, sales(), {"/D", "/H", "/1", "STATE", "NAME/Customer", "AMOUNT", "/A2", "/W100", "/#"},
                    "STATE=\"MA\"\nAMOUNT>\"000100\"&#<10\n"));
  // DB is named as its own related database, so no related files are appended.
  seed("report_fuzz", "related",
       report_input(0, sales(), {"/D", "/2S", "STATE", "CITY", "NAME", "@DB", "@STATE", "@AMOUNT", "@/N"},
                    "END\n"));
  // Held in a variable because report_input takes its address.
  const FixtureDatabase rel = states();
  seed("report_fuzz", "related-other",
       report_input(0, sales(), {"/1", "/#", "STATE", "NAME", "CATEGORY#", "@REL", "@CAPITAL", "@/I2",
                                 "@GOVERNOR", "@/N", "@CATEGORY#", "@/E:"},
                    "", &rel));
  seed("report_fuzz", "related-detail",
       report_input(0, sales(), {"/D", "/H", "/1", "STATE", "CITY", "AMOUNT", "@REL", "@GOVERNOR", "/B"},
                    "CITY!=\"Troy\"\n", &rel));
  // The one report seed whose flags byte is not 0.
  seed("report_fuzz", "terminal-pauses",
       report_input(1, sales(), {"/D", "/L5", "/1S", "CATEGORY#", "NAME", "/B", "/~"}, "\n"));
  // NONE is not a field of sales().
  seed("report_fuzz", "sums",
       report_input(0, sales(), {"STATE", "CITY", "--sum=AMOUNT,CAT", "--sum=NONE"}, ""));
  seed("report_fuzz", "structure", report_input(0, sales(), {}, ""));
  seed("report_fuzz", "damaged", report_input(0, damaged(), {"KEY", "TEXT", "/U"}, "KEY<\"B\"\n"));

  // MA is asked for twice and has two records; TX has none.
  seed("related_lookup_fuzz", "states", lookup_input(rel, 1, 2, "MA\nNY\nMA\nTX\nCT\n"));
  // The value length is 4, the size of KEY, though the values are shorter; Z9 exists only in the
  // index, under record 9.
  seed("related_lookup_fuzz", "damaged", lookup_input(damaged(), 0, 4, "A1\nB2\na1\nZ9\nA1\n"));
  seed("output_fuzz", "file", output_input(0));
  // Mode 3 is 1 + 2, translated and written through; mode 5 below is 1 + 4, translated into the
  // slow pipe.
  seed("output_fuzz", "utf8-terminal", output_input(3));
  seed("output_fuzz", "utf8-pipe", output_input(5));
  return 0;
}
