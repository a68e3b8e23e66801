// Code page 437 as UTF-8, for the terminal.

#include "platform/cp437.h"

#include "platform/code_page.h"

const CodePage* code_page_437() {
  static const std::optional<CodePage> page = CodePage::open(437);
  return page ? &*page : nullptr;
}

void append_cp437_as_utf8(std::string& out, std::string_view text) {
  if (const CodePage* page = code_page_437()) {
    page->append_utf8(out, text);
  } else {
    out.append(text);  // an iconv without CP437: the bytes as they are
  }
}
