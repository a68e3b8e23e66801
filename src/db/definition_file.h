#pragma once

#include <string_view>

#include "db/database.h"

// Reads NAME.HDR into `db` (fields, record length, CATEGORY# field, category
// descriptions). Returns the number of fields; 0 when the database is not
// usable (no definition file, a read error, no field, a negative length).
// When the file cannot be opened or read, writes
// "Error on open of database definition file: " ": " and the system's text to
// the console.
int read_definition_file(std::string_view name, Database& db);
