#pragma once

// Text-mode reading of the definition file, argument files and standard input:
// carriage returns are dropped, a Control-Z ends the input, and a NUL byte ends
// the text of its line (what follows it on that line is not seen). Lines of
// any length are read whole.

#include <memory>
#include <string>

class TextReader {
 public:
  enum class Status { line, end, error };

  // Reads from `fd`; closes it at destruction when `owns` is true.
  TextReader(int fd, bool owns);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Reads the next line into `line`, without its line end. `end` when no
  // character is left; `error` when the read failed (error() holds errno).
  // `ended_by_newline` tells whether the line end was present (false for a
  // last line cut by the end of the input).
  Status read_line(std::string& line, bool* ended_by_newline = nullptr);

  int error() const { return error_; }

 private:
  bool fill();

  int fd_;
  bool owns_;
  bool at_end_ = false;
  int error_ = 0;
  // The chunk read last: its first filled_ bytes; taken when first needed
  // and not cleared, as most texts are far shorter than a chunk.
  std::unique_ptr<char[]> buffer_;
  size_t filled_ = 0;
  size_t pos_ = 0;
};
