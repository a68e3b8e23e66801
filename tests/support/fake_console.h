#pragma once

// A console for unit tests: records everything written and hands out the keys
// it was given (13, Enter, when they run out). Installed for the lifetime of
// the object.

#include <deque>
#include <string>
#include <string_view>

#include "platform/console.h"

class FakeConsole : public Console {
 public:
  FakeConsole();
  ~FakeConsole() override;

  void write(std::string_view text) override { text_ += text; }
  unsigned char read_raw_key() override;
  void before_prompt() override { ++prompts_; }
  int columns() const override { return columns_; }

  // Queues bytes to be read as keys.
  void type(std::string_view keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }
  int prompts() const { return prompts_; }
  void set_columns(int columns) { columns_ = columns; }

 private:
  Console* previous_;
  std::string text_;
  std::deque<char> keys_;
  int prompts_ = 0;
  int columns_ = 0;
};
