#pragma once

#include "db/database.h"

class Output;

// The structure listing written instead of a report when no field is named:
// fields, record length, sort state and record count from NAME.INX, and, when
// `show_categories`, the CATEGORY# descriptions after a prompt. Without an
// index file (or memory for its entry) it writes the message and nothing else.
void list_structure(const Database& db, bool show_categories, int byte_base, Output& out);
