// The related database's words. The first "@" word names the database (its
// definition is read at once); every later one names one of its fields or,
// when it begins with "/", sets an option of the field named just before.
// At the end of parsing the related key (the field named like the primary
// key) is found and the related record's size is checked.

#include "reportdef/related.h"

#include <string>

#include "db/database.h"
#include "db/database_files.h"
#include "db/definition_file.h"
#include "platform/console.h"
#include "platform/dos_text.h"
#include "platform/exit.h"
#include "reportdef/report_words.h"

void handle_related_argument(ReportDefinition& report, std::string_view word) {
  if (report.related_field_count < 0) {
    // The name is kept as typed; the file lookup folds the letter case.
    Database& db = report.related;
    db.name = std::string(word);
    if (read_definition_file(db.name, db) <= 0) {
      console_printf("Invalid relational database: %s, aborting\n\n", db.name.c_str());
      exit_run(1);
    }
    db.name = std::string(word);
    report.related_field_count = 0;
    disable_translation_without_descriptions(db);
    return;
  }
  if (!word.empty() && word[0] == '/') {
    if (report.related_field_count > 0) {
      apply_related_option(report, word, report.related_field_count - 1);
    } else {
      console_printf("Option must follow lookup field, @%s ignored\n", std::string(word).c_str());
    }
    return;
  }
  add_related_field(report, word);
}

void add_related_field(ReportDefinition& report, std::string_view word) {
  // Related fields have no labels: what follows a "/" is ignored.
  const std::string name = upper_ascii(word.substr(0, word.find('/')).substr(0, k_field_name_max));
  const int index = find_field_by_abbreviation(report.related.fields, name);
  if (index < 0) {
    console_printf("%s does not match a field's name in the database %s\n", name.c_str(),
                   report.related.name.c_str());
    return;
  }
  RelatedField field;
  field.field_index = index;
  field.separator = k_separator_none;
  field.indent = 0;
  report.related_fields.push_back(std::move(field));
  report.related_field_count = static_cast<int>(report.related_fields.size());
}

void apply_related_option(ReportDefinition& report, std::string_view word, int k) {
  if (k < 0 || k >= static_cast<int>(report.related_fields.size())) return;
  RelatedField& field = report.related_fields[static_cast<size_t>(k)];
  const char letter = word.size() > 1 ? upper_ascii(word[1]) : '\0';
  switch (letter) {
    case 'E':
      field.separator = word.size() > 2 ? static_cast<unsigned char>(word[2]) : k_separator_none;
      break;
    case 'I':
      field.indent = option_number(word.size() > 2 ? word.substr(2) : std::string_view());
      break;
    case 'N':
      field.separator = k_separator_newline;
      break;
    default:
      console_printf("Invalid option: @%s\n", std::string(word).c_str());
      break;
  }
}

void check_related_key(ReportDefinition& report) {
  if (report.fields.empty() || report.related_fields.empty()) return;
  const FieldDef& primary_key =
      report.primary.fields[static_cast<size_t>(report.fields[0].field_index)];
  const Database& db = report.related;

  int key = -1;
  for (size_t i = 0; i < db.fields.size() && key < 0; ++i)
    if (equal_folded(db.fields[i].name, primary_key.name)) key = static_cast<int>(i);
  if (key < 0) {
    console_printf("There is no field named %s in relational database %s, aborting\n",
                   primary_key.name.c_str(), db.name.c_str());
    exit_run(1);
  }
  report.related_key_field = key;
  const FieldDef& related_key = db.fields[static_cast<size_t>(key)];
  if (related_key.length != primary_key.length) {
    console_printf("Field %s in relational database is not same size as in primary--aborting\n",
                   related_key.name.c_str());
    exit_run(1);
  }

  for (size_t k = 0; k < report.related_fields.size(); ++k) {
    RelatedField& field = report.related_fields[k];
    if (field.indent < 0) field.indent = 0;
    const FieldDef& def = db.fields[static_cast<size_t>(field.field_index)];
    console_printf("relational field #%d is %s\n", static_cast<int>(k + 1), def.name.c_str());
    // A record too large to be read counts as memory exhausted here already.
    if (!buffer_size_allowed(db.record_length + 1)) fatal("Unable to allocate record field--aborting");
  }
  report.related_fields.back().separator = k_separator_newline;
}
