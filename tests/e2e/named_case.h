#pragma once

// The rows of a parameterised end-to-end test name themselves. A row type
// derives from NamedCase of itself, so a row opens with its label, and its
// INSTANTIATE_TEST_SUITE_P takes e2e::case_name, so the label is the test's
// name and what a failure prints for the row:
//
//   struct PauseKey : e2e::NamedCase<PauseKey> {
//     std::string bytes;
//   };
//   INSTANTIATE_TEST_SUITE_P(Keys, UsagePause,
//                            testing::Values(PauseKey{"Enter", "\r"}), e2e::case_name);

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace e2e {

template <class Row>
struct NamedCase {
  // Not explicit: a row's first value converts to this base, so a row is
  // written {"Label", ...} with no braces of its own around the label.
  NamedCase(const char* name) : label(name) {}

  const char* label;  // letters, digits and '_' only, as gtest names must be

  // Found through the base by argument-dependent lookup; it takes the row
  // type itself, so it is chosen over gtest's byte dump.
  friend void PrintTo(const Row& row, std::ostream* os) { *os << row.label; }
};

// The name gtest gives a row: its label.
struct CaseName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& row) const {
    return row.param.label;
  }
};

inline constexpr CaseName case_name{};

}  // namespace e2e
