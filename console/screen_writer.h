// The screen writer: renders the items of a line exactly and writes whole
// lines, each ended by carriage return and line feed.
//
// To a terminal every line goes out the moment it is complete; to a file or a
// pipe complete lines gather in an 8192-byte block that is written when the
// next line no longer fits and when the run ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/byte_stream.h"

namespace taxweight::console {

// The integer rule: exactly `width` characters into `out`, the digits right
// aligned with a minus sign for negative values, or `width` asterisks when
// they do not fit. Precondition: width >= 1.
void render_integer(std::int32_t value, int width, char* out);

// The fixed-point rule: exactly `width` characters into `out` showing `value`
// with `decimals` decimals, rounded on its exact value with ties away from
// zero; NaN and the infinities by name; `width` asterisks when it does not
// fit. Preconditions: 1 <= width <= 64, 0 <= decimals <= 40.
void render_fixed(float value, int width, int decimals, char* out);

// A stored text, unchanged: text.size() characters into `out`.
void render_text(std::string_view text, char* out);

// One line in composition: items appended in order, nothing between them.
// Lines of this system are at most a few dozen characters.
class Line {
 public:
  static constexpr std::size_t kCapacity = 256;

  Line& blanks(int count) { return repeat(' ', count); }
  Line& asterisks(int count) { return repeat('*', count); }
  Line& literal(std::string_view chars);
  Line& integer(std::int32_t value, int width);
  Line& fixed(float value, int width, int decimals);
  Line& text(std::string_view stored);

  std::string_view view() const { return {chars_.data(), size_}; }

 private:
  Line& repeat(char c, int count);
  char* grow(std::size_t count);

  std::array<char, kCapacity> chars_{};
  std::size_t size_ = 0;
};

class ScreenWriter {
 public:
  static constexpr std::size_t kBlockSize = 8192;

  ScreenWriter(ByteSink& sink, bool terminal) : sink_(sink), terminal_(terminal) {}

  // The characters of one composed line, then CR LF, as one piece.
  void write_line(std::string_view chars);
  void write_line(const Line& line) { write_line(line.view()); }
  // CR LF alone.
  void write_empty_line() { write_line(std::string_view{}); }
  // One blank, the text unchanged, CR LF.
  void write_free_text(std::string_view text);
  // Writes out what the block buffer holds; called at every end of the run.
  void flush();

 private:
  void put(std::string_view a, std::string_view b);

  ByteSink& sink_;
  bool terminal_;
  std::array<char, kBlockSize> block_{};
  std::size_t used_ = 0;
};

}  // namespace taxweight::console
