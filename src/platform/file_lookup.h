#pragma once

// File names found the way DOS finds them: the directory part as typed; within
// that directory the file whose name equals the wanted one when A-Z/a-z are
// folded: an exact match first, else the first match in byte order of the
// names. When none matches, the exact name is returned, so that opening it
// gives the error of the name as typed.

#include <string>
#include <string_view>

std::string find_dos_file(std::string_view path);

// Opens `path` (found as above) read-only. Returns the descriptor or -1 with
// errno set.
int open_dos_file(std::string_view path);
