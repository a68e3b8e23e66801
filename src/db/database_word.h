#pragma once

// The primary database word as typed. A shell's file-name completion gives
// "SALES.HDR", "sales.inx" or "SALES." for the database SALES; such a word
// names the database without its ending, unless WORD.HDR itself opens (a
// database may really be called X.HDR).

#include <string>
#include <string_view>

// The base name of the database files (NAME of NAME.HDR) for `word`.
std::string database_base_name(std::string_view word);
