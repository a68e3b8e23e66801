#pragma once

#include "db/database.h"

class Output;

// The structure listing written instead of a report when no field is named:
// fields, record length, sort state and record count from NAME.INX, and, when
// `show_categories`, the CATEGORY# descriptions after a prompt. Returns 0 when
// the listing was printed, 1 when it stopped before printing anything.
int list_structure(const Database& db, bool show_categories, int byte_base, Output& out);
