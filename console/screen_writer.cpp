// Field rendering and line output of the console.
#include "console/screen_writer.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace taxweight::console {

namespace {

void fill(char* out, int count, char c) { std::memset(out, c, static_cast<std::size_t>(count)); }

// Copies `chars` to the right end of a field of `width`, blanks on the left.
void right_align(std::string_view chars, int width, char* out) {
  const int pad = width - static_cast<int>(chars.size());
  fill(out, pad, ' ');
  std::memcpy(out + pad, chars.data(), chars.size());
}

void render_not_finite(float value, int width, char* out) {
  if (std::isnan(value)) {  // no sign, whatever the sign bit
    if (width < 3) return fill(out, width, '*');
    return right_align("NaN", width, out);
  }
  const bool negative = std::signbit(value);
  if (width < 3 || (width == 3 && negative)) return fill(out, width, '*');
  if (width == 3) return right_align("Inf", width, out);
  if (width <= 8) return right_align(negative ? "-Inf" : "+Inf", width, out);
  right_align(negative ? "-Infinity" : "+Infinity", width, out);
}

// The first 23 significant digits of `magnitude`, correctly rounded, and the
// number p of them that stand before the decimal point. Twenty-three digits of
// the exact value decide every rounding of a single-precision number exactly.
constexpr int kSignificant = 23;
int significant_digits(double magnitude, char (&digits)[kSignificant]) {
  if (magnitude == 0.0) {
    std::memset(digits, '0', kSignificant);
    return 0;
  }
  char scientific[40];  // d.<22 digits>e<sign><exponent>
  std::snprintf(scientific, sizeof scientific, "%.22e", magnitude);
  digits[0] = scientific[0];
  std::memcpy(digits + 1, scientific + 2, kSignificant - 1);
  return std::atoi(scientific + kSignificant + 2) + 1;
}

}  // namespace

void render_integer(std::int32_t value, int width, char* out) {
  assert(width >= 1);
  char digits[12];
  int n = 0;
  // Widen first: the magnitude of the most negative value does not fit 32 bits.
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  do {
    digits[sizeof digits - 1 - n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[sizeof digits - 1 - n++] = '-';
  if (n > width) return fill(out, width, '*');
  right_align({digits + sizeof digits - n, static_cast<std::size_t>(n)}, width, out);
}

void render_fixed(float value, int width, int decimals, char* out) {
  assert(width >= 1 && width <= 64 && decimals >= 0 && decimals <= 40);
  if (!std::isfinite(value)) return render_not_finite(value, width, out);

  char digits[kSignificant];
  const int p = significant_digits(std::fabs(static_cast<double>(value)), digits);
  auto digit = [&](int i) { return i < kSignificant ? digits[i] - '0' : 0; };

  // Retain the digits down to the last decimal: p integer digits and the
  // decimals, or, below 1, the zeros after the point and the digits after them.
  // One spare place in front takes the carry of the rounding.
  char kept[1 + 40 + 64];
  const int count = p >= 0 ? p + decimals : decimals;
  const int shift = p >= 0 ? 0 : -p;  // zeros after the point before the first digit
  for (int i = 0; i < count; ++i) kept[1 + i] = static_cast<char>(i < shift ? 0 : digit(i - shift));
  const int next = count < shift ? 0 : digit(count - shift);

  int first = 1;
  if (next >= 5) {  // ties go away from zero: the digits are those of the exact value
    int i = count;
    while (i >= 1 && kept[i] == 9) kept[i--] = 0;
    if (i >= 1) {
      ++kept[i];
    } else {
      kept[0] = 1;
      first = 0;
    }
  }
  const int total = count + (1 - first);
  const int integer_digits = total - decimals;

  const bool negative = std::signbit(value);
  int length = (negative ? 1 : 0) + integer_digits + 1 + decimals;
  if (length > width) return fill(out, width, '*');
  const bool leading_zero = integer_digits == 0 && length < width;
  if (leading_zero) ++length;

  char* o = out;
  fill(o, width - length, ' ');
  o += width - length;
  if (negative) *o++ = '-';
  if (leading_zero) *o++ = '0';
  for (int i = 0; i < integer_digits; ++i) *o++ = static_cast<char>('0' + kept[first + i]);
  *o++ = '.';
  for (int i = integer_digits; i < total; ++i) *o++ = static_cast<char>('0' + kept[first + i]);
}

void render_text(std::string_view text, char* out) {
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
}

char* Line::grow(std::size_t count) {
  assert(size_ + count <= kCapacity);
  char* at = chars_.data() + size_;
  size_ += count;
  return at;
}

Line& Line::repeat(char c, int count) {
  fill(grow(static_cast<std::size_t>(count)), count, c);
  return *this;
}

Line& Line::literal(std::string_view chars) {
  render_text(chars, grow(chars.size()));
  return *this;
}

Line& Line::integer(std::int32_t value, int width) {
  render_integer(value, width, grow(static_cast<std::size_t>(width)));
  return *this;
}

Line& Line::fixed(float value, int width, int decimals) {
  render_fixed(value, width, decimals, grow(static_cast<std::size_t>(width)));
  return *this;
}

Line& Line::text(std::string_view stored) {
  render_text(stored, grow(stored.size()));
  return *this;
}

void ScreenWriter::write_line(std::string_view chars) { put({}, chars); }

void ScreenWriter::write_free_text(std::string_view text) { put(" ", text); }

// Writes the line a + b + CR LF: at once to a terminal, else through the block.
void ScreenWriter::put(std::string_view a, std::string_view b) {
  const std::size_t size = a.size() + b.size() + 2;
  if (!terminal_ && used_ + size > kBlockSize) flush();
  if (size > kBlockSize) {  // longer than any block: straight through, in order
    sink_.write(a.data(), a.size());
    sink_.write(b.data(), b.size());
    sink_.write("\r\n", 2);
    return;
  }
  char* at = block_.data() + used_;
  if (!a.empty()) std::memcpy(at, a.data(), a.size());
  if (!b.empty()) std::memcpy(at + a.size(), b.data(), b.size());
  std::memcpy(at + a.size() + b.size(), "\r\n", 2);
  used_ += size;
  if (terminal_) flush();
}

void ScreenWriter::flush() {
  if (used_ == 0) return;
  sink_.write(block_.data(), used_);
  used_ = 0;
}

}  // namespace taxweight::console
