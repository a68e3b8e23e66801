// Export rows: headers and values as a detail line forms them with the blanks
// cut at both ends, the CATEGORY# descriptions, the related columns and the
// conversion to UTF-8.

#include "writer/export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/output.h"

namespace {

TEST(ExportTextTest, BlanksCutAtBothEndsAndUtf8) {
  const std::optional<CodePage> cp850 = CodePage::open(850);
  // The page is dereferenced in every case below, so the test stops here if it did not open.
  ASSERT_TRUE(cp850);
  struct Case {
    const char* label;
    std::string in, out;
  };
  // Byte 9B is U+00F8 in code page 850, C3 B8 in UTF-8. Two of them in a row make the plain runs
  // before, between and after them empty, which must add nothing.
  const Case cases[] = {
      {"right-aligned number", "   12", "12"},
      {"blanks only", "    ", ""},
      {"inner blanks stay", " a  b ", "a  b"},
      {"tab is not a blank", "\ta\t", "\ta\t"},
      {"code page bytes", "S\x9Bren  ", "S\xC3\xB8ren"},
      {"high byte first and last", "\x9B\x9B", "\xC3\xB8\xC3\xB8"},
  };
  for (const Case& c : cases) {
    // Text already in the string must stay, as the function appends.
    std::string out = "<";
    append_utf8_text(out, cut_blanks(c.in), &*cp850);
    EXPECT_EQ(out, "<" + c.out) << c.label;
  }
  std::string raw;
  // Without a code page the blanks are still cut, but the high byte passes unconverted.
  append_utf8_text(raw, cut_blanks(" S\x9B "), nullptr);
  EXPECT_EQ(raw, "S\x9B");
}

// NAME 12, CATEGORY# 2, QTY 5 (right-aligned) and a related CUSTOMER
// database of KEY 12 and TOWN 10.
ReportDefinition export_report(ExportFormat format) {
  ReportDefinition r;
  r.long_options.export_format = format;
  r.code_page = CodePage::open(437);
  r.primary.fields = {{"NAME", 0, 12}, {"CATEGORY#", 12, 2}, {"QTY", 14, 5}};
  // Field 1 is the translated one, so its values skip the plain-text shortcut of write_row and go
  // through column_text.
  r.primary.category_field = 1;
  // The outer blanks must be cut and the comma must bring quotes in CSV.
  r.primary.categories.descriptions[3] = " Out, of state  ";
  ReportField name;
  name.field_index = 0;
  name.label = "NAME";
  ReportField category;
  category.field_index = 1;
  // has_label stays unset here, so the header is the field's name, CATEGORY#, and not this label.
  category.label = "CATEGORY";  // the default label of the translated field
  ReportField quantity;
  quantity.field_index = 2;
  // Headers are not cut, so the leading blank stays; byte 94 is U+00F6 in code page 437.
  quantity.label = " Menge \x94";
  quantity.has_label = true;
  r.fields = {name, category, quantity};
  r.related.fields = {{"KEY", 0, 12}, {"TOWN", 12, 10}};
  r.related_fields = {{1, k_separator_none, 0}};
  return r;
}

std::vector<FieldValues> values_of(const ReportDefinition& r,
                                   const std::vector<std::string>& values) {
  std::vector<FieldValues> result(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    std::string& v = result[i].current;
    // Each buffer has its field's full length. A shorter text leaves NULs behind it, as "7" does
    // in the two bytes of CATEGORY#, and copy drops what is beyond the length.
    v.assign(static_cast<size_t>(r.primary.fields[static_cast<size_t>(r.fields[i].field_index)].length), '\0');
    values[i].copy(v.data(), v.size());
  }
  return result;
}

TEST(ExportWriterTest, CsvRows) {
  ReportDefinition r = export_report(ExportFormat::csv);
  ExportWriter writer(r);
  Output out;
  writer.write_header(out);
  // TOWN covers bytes 12 to 21, which are its six characters and four blanks. The CR at 22 lies
  // past the field and must not reach the row, where it would force quotes.
  const std::string town = std::string(12, 'k') + "Gen\x8A" "ve    " + "\r";
  writer.write_row(out, values_of(r, {"Smith~John  ", "3 ", "   12"}), &town);
  // The blank QTY and the null related record both give empty columns, hence the two commas at the
  // end of the row.
  writer.write_row(out, values_of(r, {"~abc", "7", "    "}), nullptr);
  EXPECT_EQ(out.text(),
            "NAME,CATEGORY#, Menge \xC3\xB6,TOWN\n"
            "John Smith,\"Out, of state\",12,Gen\xC3\xA8ve\n"
            "abc,7,,\n");
}

TEST(ExportWriterTest, JsonRowsAndTildesKept) {
  ReportDefinition r = export_report(ExportFormat::json);
  // With inversion off the name keeps its tilde, and with no category field the code 3 is written
  // instead of its description.
  r.settings.tilde_inversion = false;
  r.primary.category_field = -1;  // /C
  ExportWriter writer(r);
  Output out;
  // Adds nothing for JSON, so the expected output starts with the row.
  writer.write_header(out);
  writer.write_row(out, values_of(r, {"Smith~John", "3", " \"5\""}), nullptr);
  EXPECT_EQ(out.text(),
            "{\"NAME\":\"Smith~John\",\"CATEGORY#\":\"3\",\" Menge \xC3\xB6\":\"\\\"5\\\"\","
            "\"TOWN\":\"\"}\n");
}

}  // namespace
