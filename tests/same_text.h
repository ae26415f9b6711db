// Compares two outputs, however long, without a diff: on a mismatch it
// reports their sizes, their line counts and the first line that differs,
// so that a failing test with 100 000 lines fails at once and reads well.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

inline testing::AssertionResult sameText(std::string_view got, std::string_view want) {
  if (got == want) return testing::AssertionSuccess();
  const auto lines = [](std::string_view t) { return std::count(t.begin(), t.end(), '\n'); };
  const std::size_t at =
      static_cast<std::size_t>(std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin());
  std::size_t lineStart = 0;
  if (at > 0 && got.rfind('\n', at - 1) != std::string_view::npos) lineStart = got.rfind('\n', at - 1) + 1;
  const auto lineAt = [lineStart](std::string_view t) {
    return std::string(t.substr(lineStart, std::min<std::size_t>(t.find('\n', lineStart) - lineStart, 80)));
  };
  return testing::AssertionFailure() << "got " << got.size() << " bytes in " << lines(got) << " lines, want "
                                     << want.size() << " bytes in " << lines(want)
                                     << " lines; first difference in line " << lines(got.substr(0, lineStart)) + 1
                                     << ": got '" << lineAt(got) << "', want '" << lineAt(want) << "'";
}
