// Argument files ("!FILE"): more command-line words, read from a text file.
//
// The DOS program read each line with fgets into a 256-byte buffer, so a
// line longer than 255 characters reached the parser in pieces of 255, each
// handled as a line of its own; users' files rely on that cut, so it is kept.
// Within a piece the words are the runs between white space. A double quote
// in a word starts a label (or a /T title) that may run over the following
// words of the piece up to the next quote, blanks kept as written. In a file
// every word is complete in itself: a label or title only comes in quotes,
// so a word that leaves a following word wanted, or a quoted text that no
// field or /T takes, is an invalid parameter and ends the run.

#include "reportdef/argument_file.h"

#include <string>

#include "platform/console.h"
#include "platform/dos_text.h"
#include "platform/exit.h"
#include "platform/file_lookup.h"
#include "platform/text_reader.h"
#include "reportdef/related.h"
#include "reportdef/report_words.h"

namespace {

constexpr size_t k_piece_max = 255;  // fgets with a 256-byte buffer

// Handles the words of one piece of a line.
void parse_piece(ReportDefinition& report, std::string line) {
  size_t p = 0;
  for (;;) {
    while (p < line.size() && is_dos_space(line[p])) ++p;
    if (p >= line.size() || line[p] == '\0') return;
    const size_t start = p;
    while (p < line.size() && !is_dos_space(line[p]) && line[p] != '\0') ++p;
    const std::string word = line.substr(start, p - start);

    if (word[0] == '@') {
      handle_related_argument(report, std::string_view(word).substr(1));
      continue;
    }

    const size_t quote = word.find('"');
    if (quote == std::string::npos) {
      const bool took_next =
          word[0] == '/' ? apply_option(report, word, nullptr, report.report_field_count() - 1)
                         : add_report_field(report, word, nullptr);
      if (took_next) argument_file_error(line, static_cast<int>(p));
      continue;
    }

    const std::string cut = word.substr(0, quote);
    std::string label = word.substr(quote + 1);
    const size_t last_quote = label.rfind('"');
    if (last_quote != std::string::npos) {
      label.resize(last_quote);
    } else {
      // The label goes on over the following words up to the next quote. The
      // DOS program ended the line there with a terminator, which is what
      // an error report of this line shows afterwards.
      const size_t close = line.find('"', p);
      if (close == std::string::npos) argument_file_error(line, static_cast<int>(p));
      label.append(line, p, close - p);
      line[close] = '\0';
      p = close + 1;
    }
    const bool took_label = !cut.empty() && cut[0] == '/'
                                ? apply_option(report, cut, &label, report.report_field_count() - 1)
                                : add_report_field(report, cut, &label);
    if (!took_label) argument_file_error(line, static_cast<int>(p));
  }
}

}  // namespace

void argument_file_error(std::string_view line, int column) {
  std::string text = "Invalid parameter in input file, aborting:\n";
  text += line.substr(0, line.find('\0'));
  text += '\n';
  text.append(static_cast<size_t>(column > 0 ? column : 0), ' ');
  text += '^';
  console().write(text);
  exit_run(1);
}

void read_argument_file(ReportDefinition& report, std::string_view word) {
  const std::string name(word.substr(1));
  console_printf("Opening command argument input file: %s\n", name.c_str());
  const int fd = open_dos_file(name);
  if (fd < 0) fatal_system_error("Error opening input file");

  // The reader owns the descriptor and closes it when the file has been read
  // (or when a fatal error unwinds).
  TextReader reader(fd, true);
  std::string line;
  for (;;) {
    bool ended_by_newline = false;
    const TextReader::Status status = reader.read_line(line, &ended_by_newline);
    if (status == TextReader::Status::error)
      fatal_system_error("Error opening input file", reader.error());
    if (status == TextReader::Status::end) break;

    // The pieces fgets would have returned: full ones of 255 characters, then
    // the rest with its line end (an empty piece when the line end comes
    // right after a full piece; none when the file ends there).
    size_t at = 0;
    while (line.size() - at >= k_piece_max) {
      parse_piece(report, line.substr(at, k_piece_max));
      at += k_piece_max;
    }
    if (at < line.size() || ended_by_newline) parse_piece(report, line.substr(at));
  }
}
