#pragma once

// Code page 437 to UTF-8, for text shown on a UTF-8 terminal.

#include <string>
#include <string_view>

class CodePage;

// Code page 437 opened once, the default code page of the databases' text;
// null when iconv cannot open it.
const CodePage* code_page_437();

// Appends `text` to `out`, each byte 128-255 as the UTF-8 form of its code
// page 437 glyph; bytes below 128 unchanged. The glyphs are those of
// CodePage 437 (opened once); when iconv cannot open it, the bytes unchanged.
void append_cp437_as_utf8(std::string& out, std::string_view text);
