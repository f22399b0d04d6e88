// Fixed-length texts: always exactly N bytes, filled with blanks on the right.
// Tested in tests/console/answer_reader_test.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace taxweight::text {

template <std::size_t N>
struct FixedText {
  static constexpr std::size_t kLength = N;
  std::array<char, N> chars = blank_chars();

  // The first N bytes of `value`, blanks after a shorter one.
  static FixedText from(std::string_view value) {
    FixedText text;
    for (std::size_t i = 0; i < N && i < value.size(); ++i) text.chars[i] = value[i];
    return text;
  }
  std::string_view view() const { return {chars.data(), N}; }
  friend bool operator==(const FixedText&, const FixedText&) = default;

 private:
  static constexpr std::array<char, N> blank_chars() {
    std::array<char, N> blanks{};
    blanks.fill(' ');
    return blanks;
  }
};

using Name = FixedText<20>;  // every name the user types: species, character, state

}  // namespace taxweight::text
