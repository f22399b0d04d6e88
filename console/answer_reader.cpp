// The four reading rules of the answer reader.
//
// Characters are bytes, plus two marks: the line end (LF, or CR directly
// before LF) and the end of input. A free-form reading sees the end of input
// once as a last line end (the end-of-input mark); the next need for input
// fails. Each value rule keeps only what its value needs: a saturated
// magnitude for integers and repeat counts, the first 20 bytes of a text, and
// for a real enough significant digits to round it correctly plus one sticky
// digit, with its decimal exponent kept in 64 bits.
// Tested in tests/console/answer_reader_test.cpp, tests/weighting/hostile_input_test.cpp.
#include "console/answer_reader.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "text/plain_decimal.h"

namespace taxweight::console {

namespace {

// Above every limit a count is checked against.
constexpr std::int64_t kSaturated = 1'000'000'000'000;
constexpr std::int64_t kMaxRepeat = 200'000'000;

constexpr bool is_blank(int c) { return c == ' ' || c == '\t'; }
constexpr bool is_separator(int c) {
  return is_blank(c) || c == ',' || c == '/' || c == ';' || c == AnswerReader::kLineEnd;
}
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_sign(int c) { return c == '+' || c == '-'; }
constexpr bool is_quote(int c) { return c == '\'' || c == '"'; }
constexpr bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

template <typename Predicate>
constexpr std::array<bool, 256> byte_class(Predicate takes) {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = takes(b);
  return table;
}
constexpr auto kDigits = byte_class(is_digit);
constexpr auto kPlainText =
    byte_class([](int b) { return !is_separator(b) && b != '\n' && b != '\r'; });
constexpr auto kInsideApostrophes =
    byte_class([](int b) { return b != '\'' && b != '\n' && b != '\r'; });
constexpr auto kInsideQuotes = byte_class([](int b) { return b != '"' && b != '\n' && b != '\r'; });

std::int64_t append_digit(std::int64_t value, int digit) {
  return std::min(value * 10 + (digit - '0'), kSaturated);
}

// The digits of a real number: value = 0.<digits> x 10^exponent10, with a
// sticky 1 after the kept digits when a dropped digit was not zero. 150
// digits exceed the 113 of the longest halfway point between two
// single-precision numbers, so the rounding never changes.
struct DecimalDigits {
  static constexpr int kKept = 150;
  char digits[kKept + 1];
  int count = 0;
  bool sticky = false;
  bool any = false;
  std::int64_t exponent10 = 0;

  void add(std::string_view run, bool after_point) {
    any = true;
    if (count == 0) {  // leading zeros only move the point
      const std::size_t zeros = std::min(run.find_first_not_of('0'), run.size());
      if (after_point) exponent10 -= static_cast<std::int64_t>(zeros);
      run.remove_prefix(zeros);
    }
    if (!after_point) exponent10 += static_cast<std::int64_t>(run.size());
    const std::size_t kept = std::min(run.size(), static_cast<std::size_t>(kKept - count));
    std::memcpy(digits + count, run.data(), kept);
    count += static_cast<int>(kept);
    run.remove_prefix(kept);
    if (!sticky && run.find_first_not_of('0') != std::string_view::npos) sticky = true;
  }
};

// The single-precision number nearest to digits x 10^exponent, ties to even,
// straight from the decimal text; beyond the range, infinity or zero.
float nearest_float(const DecimalDigits& d, std::int64_t exponent, bool negative) {
  const float sign = negative ? -1.0f : 1.0f;
  if (d.count == 0) return sign * 0.0f;
  const std::int64_t e = d.exponent10 + exponent;
  if (e > 50) return sign * std::numeric_limits<float>::infinity();
  if (e < -60) return sign * 0.0f;
  char text[4 + DecimalDigits::kKept + 1 + 8];
  char* o = text;
  *o++ = '0';
  *o++ = '.';
  std::memcpy(o, d.digits, static_cast<std::size_t>(d.count));
  o += d.count;
  if (d.sticky) *o++ = '1';
  *o++ = 'e';
  o = std::to_chars(o, text + sizeof text, e).ptr;
  float value = 0.0f;
  const auto result = std::from_chars(text, o, value);
  if (result.ec == std::errc::result_out_of_range) {
    value = e > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  return sign * value;
}

}  // namespace

// The characters of a text answer, of which the first 20 are stored.
struct AnswerReader::TextValue {
  text::Name text;
  std::size_t length = 0;
  void add(int c) {
    if (length < text.chars.size()) text.chars[length] = static_cast<char>(c);
    ++length;
  }
  void add(std::string_view run) {
    if (length < text.chars.size()) {
      const std::size_t n = std::min(run.size(), text.chars.size() - length);
      std::memcpy(text.chars.data() + length, run.data(), n);
    }
    length += run.size();
  }
};

// The mantissa of a real: its digits, whether it had a decimal point, and
// the digits before the point as a saturated count.
struct AnswerReader::Mantissa {
  DecimalDigits digits;
  bool point = false;
  std::int64_t leading = 0;
};

std::string_view read_error_message(ReadError error) {
  switch (error) {
    case ReadError::bad_integer: return "Bad integer for item 1 in list input";
    case ReadError::integer_overflow: return "Integer overflow while reading item 1";
    case ReadError::zero_repeat_count: return "Zero repeat count in item 1 of list input";
    case ReadError::repeat_count_overflow: return "Repeat count overflow in item 1 of list input";
    case ReadError::bad_real: return "Bad real number in item 1 of list input";
    case ReadError::real_without_digits: return "Error during floating point read";
    case ReadError::invalid_string: return "Invalid string input in item 1";
    case ReadError::bad_fixed_integer: return "Bad value during integer read";
    case ReadError::end_of_file: return "End of file";
  }
  return "End of file";
}

std::string_view expected_form(ReadingRule rule) {
  switch (rule) {
    case ReadingRule::free_integer: return "a whole number";
    case ReadingRule::free_real: return "a number such as 12.5";
    case ReadingRule::free_text: return "a name of up to 20 characters";
    case ReadingRule::fixed_integer: return "a whole number in the first three columns";
  }
  return "an answer";
}

// ---- Characters --------------------------------------------------------

bool AnswerReader::fill() {
  if (source_ended_) return false;
  const std::size_t got = source_.read(buffer_.data(), buffer_.size());
  if (got == 0) {
    source_ended_ = true;  // the end of input is final
    return false;
  }
  position_ = 0;
  filled_ = got;
  return true;
}

// The next byte, a line end, or kEnd; the end-of-input mark plays no part.
int AnswerReader::raw_character() {
  if (position_ == filled_ && !fill()) return kEnd;
  const int c = static_cast<unsigned char>(buffer_[position_++]);
  after_line_feed_ = c == '\n';
  if (c == '\n') {
    ++line_feeds_;
    return kLineEnd;
  }
  if (c == '\r') {  // belongs to the line end only directly before a line feed
    if (position_ == filled_ && !fill()) return c;
    if (buffer_[position_] == '\n') {
      ++position_;
      ++line_feeds_;
      after_line_feed_ = true;
      return kLineEnd;
    }
  }
  return c;
}

// The next character of a free-form reading: the end of input reads once as
// a line end, and fails the question the second time.
int AnswerReader::take() {
  if (lookahead_ != kNone) {
    const int c = lookahead_;
    lookahead_ = kNone;
    return c;
  }
  const int c = raw_character();
  if (c != kEnd) return c;
  if (!eof_mark_) {
    eof_mark_ = true;
    return kLineEnd;
  }
  fail(ReadError::end_of_file);
}

int AnswerReader::take_after_blanks() {
  int c = take();
  while (is_blank(c)) c = take();
  return c;
}

// Hands the runs of buffered bytes that `accept` takes to `each_run`,
// refilling as needed; the first byte refused stays unread. The fast path for
// long values: the look-ahead must be empty, and `accept` must refuse CR and
// LF so that line ends are still seen by raw_character().
template <typename EachRun>
void AnswerReader::scan_runs(const ByteClass& accept, EachRun each_run) {
  assert(lookahead_ == kNone && !accept['\n'] && !accept['\r']);
  for (;;) {
    const char* begin = buffer_.data() + position_;
    const char* end = buffer_.data() + filled_;
    const char* p = begin;
    while (p != end && accept[static_cast<unsigned char>(*p)]) ++p;
    position_ = static_cast<std::size_t>(p - buffer_.data());
    if (p != begin) {
      after_line_feed_ = false;  // `accept` takes no line feed
      each_run(std::string_view(begin, static_cast<std::size_t>(p - begin)));
    }
    if (p != end || !fill()) return;
  }
}

// Drops the raw bytes up to and including the next line feed, streaming over
// the buffer; false when the input ends first.
bool AnswerReader::discard_raw_line() {
  for (;;) {
    if (position_ == filled_ && !fill()) return false;
    const char* begin = buffer_.data() + position_;
    const void* line_feed = std::memchr(begin, '\n', filled_ - position_);
    if (line_feed != nullptr) {
      position_ += static_cast<std::size_t>(static_cast<const char*>(line_feed) - begin) + 1;
      ++line_feeds_;
      after_line_feed_ = true;
      return true;
    }
    if (position_ != filled_) after_line_feed_ = false;
    position_ = filled_;
  }
}

// Drops every character up to and including the next line end; the end of
// input counts as the line end once.
void AnswerReader::discard_rest_of_line() {
  if (lookahead_ != kNone) {
    const int c = lookahead_;
    lookahead_ = kNone;
    if (c == kLineEnd) return;
  }
  if (discard_raw_line()) return;
  if (eof_mark_) fail(ReadError::end_of_file);
  eof_mark_ = true;
}

// The line of the byte last consumed, which is where a failure is found; at
// the end of input, the line after the last (a last line without a line
// feed is still a line).
std::int64_t AnswerReader::failure_line(ReadError error) const {
  if (error == ReadError::end_of_file && source_ended_) {
    return line_feeds_ + (after_line_feed_ ? 1 : 2);
  }
  return line_feeds_ + (after_line_feed_ && line_feeds_ > 0 ? 0 : 1);
}

void AnswerReader::fail(ReadError error) const {
  throw InputFailure(error, question_, rule_, failure_line(error));
}

// ---- The frame of a free-form reading ----------------------------------

template <typename ValueRule>
void AnswerReader::free_form(Question question, ReadingRule reading, ValueRule rule) {
  assert(lookahead_ == kNone);
  question_ = question;
  rule_ = reading;
  int c = take_after_blanks();
  if (c == kLineEnd) {  // an empty answer line: wait for one with something to read
    skip_empty_answer_lines();
    c = take();
  }
  rule(c);  // a separator as first character is a null answer
  if (!consume_separator()) {
    discard_rest_of_line();
    if (eof_mark_) fail(ReadError::end_of_file);  // the value is stored, the run ends all the same
  }
  lookahead_ = kNone;
}

// After an empty answer line: skips further lines until one has something
// to read. A slash ends the skipping; a comma does too, unless only blanks and
// a line end follow it.
void AnswerReader::skip_empty_answer_lines() {
  for (;;) {
    int c = take_after_blanks();
    if (c == kLineEnd) continue;
    if (c == '/') return;  // consumed
    if (c == ',') {        // consumed, with the blanks after it
      c = take_after_blanks();
      if (c == kLineEnd) continue;
    }
    unread(c);
    return;
  }
}

// Consumes the separator after a value; true when that consumed a line end.
bool AnswerReader::consume_separator() {
  int c = take_after_blanks();
  if (c == ',' || c == ';') {
    c = take_after_blanks();
    if (c == kLineEnd) return true;
    unread(c);
    return false;
  }
  if (c == kLineEnd) return true;
  if (c != '/') unread(c);
  return false;
}

std::int64_t AnswerReader::repeat_count(std::int64_t count) const {
  if (count == 0) fail(ReadError::zero_repeat_count);
  if (count > kMaxRepeat) fail(ReadError::repeat_count_overflow);
  return count;
}

// ---- Value rules ---------------------------------------------------------

// The frame the three value rules share: a separator as first character is a
// null answer, and so is one right after a repeat count r*. `attempt` reads
// the value from its first character, or stops at the "*" of a repeat count
// and returns the count; only the first attempt may meet one.
template <typename Attempt>
AnswerReader::Value AnswerReader::repeatable(int c, Attempt attempt) {
  for (bool repeat_allowed = true;; repeat_allowed = false) {
    if (is_separator(c)) {  // the separator stays for consume_separator
      unread(c);
      return Value::null;
    }
    const std::optional<std::int64_t> count = attempt(c, repeat_allowed);
    if (!count) return Value::read;
    repeat_count(*count);  // r*value: only the value counts
    c = take();
  }
}

// An optional sign before a number; `c` moves past it.
AnswerReader::Sign AnswerReader::take_sign(int& c) {
  const Sign sign{is_sign(c), c == '-'};
  if (sign.present) c = take();
  return sign;
}

AnswerReader::Value AnswerReader::integer_value(int c, std::int32_t& target) {
  return repeatable(c, [&](int first, bool repeat_allowed) -> std::optional<std::int64_t> {
    const Sign sign = take_sign(first);
    if (!is_digit(first)) fail(ReadError::bad_integer);
    std::int64_t magnitude = append_digit(0, first);
    scan_runs(kDigits, [&](std::string_view run) {
      for (const char d : run) magnitude = append_digit(magnitude, d);
    });
    const int next = take();
    if (next == '*' && repeat_allowed && !sign.present) return magnitude;
    if (!is_separator(next)) fail(ReadError::bad_integer);
    unread(next);
    if (magnitude > std::numeric_limits<std::int32_t>::max()) fail(ReadError::integer_overflow);
    target = static_cast<std::int32_t>(sign.negative ? -magnitude : magnitude);
    return std::nullopt;
  });
}

// The common measurement (console/plain_decimal.h), ending at a separator
// in the buffer. False leaves every character unread for the full rule.
bool AnswerReader::plain_decimal(int c, float& target) {
  // `c` is the byte just taken from the buffer: the value starts there.
  if (position_ == 0 || static_cast<unsigned char>(buffer_[position_ - 1]) != c) return false;
  const char* const end = buffer_.data() + filled_;
  float value = 0.0f;
  const char* const p = text::read_plain_decimal(buffer_.data() + position_ - 1, end, value);
  if (p == nullptr || p == end) return false;  // the end of the value may lie beyond the buffer
  const int next = static_cast<unsigned char>(*p);
  const bool line_end = next == '\n' || (next == '\r' && p + 1 != end && p[1] == '\n');
  if (!(line_end || is_separator(next))) return false;
  target = value;
  position_ = static_cast<std::size_t>(p - buffer_.data());  // the separator stays unread
  return true;
}

// INF, INFINITY or NAN in either case, directly followed by a separator.
float AnswerReader::named_real(int& c, Sign sign) {
  char word[9] = {};
  std::size_t length = 0;
  for (; is_letter(c); c = take()) {
    if (length < sizeof word) word[length] = static_cast<char>(upper(c));
    ++length;
  }
  if (!is_separator(c) || length > 8) fail(ReadError::bad_real);
  const std::string_view w(word, length);
  const float sign_value = sign.negative ? -1.0f : 1.0f;
  if (w == "INF" || w == "INFINITY") return sign_value * std::numeric_limits<float>::infinity();
  if (w == "NAN") return std::copysign(std::numeric_limits<float>::quiet_NaN(), sign_value);
  fail(ReadError::bad_real);
}

// Digits with at most one decimal point; the digits before any point also
// as a repeat count, should a "*" follow. `c` moves past the mantissa.
AnswerReader::Mantissa AnswerReader::mantissa(int& c) {
  Mantissa m;
  auto add_digits = [&](std::string_view run) {
    m.digits.add(run, m.point);
    for (std::size_t i = 0; i < run.size() && m.leading < kSaturated; ++i) {
      m.leading = append_digit(m.leading, run[i]);
    }
  };
  for (;; c = take()) {
    if (is_digit(c)) {
      const char d = static_cast<char>(c);
      add_digits({&d, 1});
      scan_runs(kDigits, add_digits);
    } else if (c == '.' && !m.point) {
      m.point = true;
    } else {
      break;
    }
  }
  if (c == '.') fail(ReadError::bad_real);  // a second decimal point
  if (!m.digits.any && !m.point) fail(ReadError::bad_real);
  return m;
}

// An optional exponent: E or D with an optional sign, or a sign alone, then
// at least one digit (1.5E-3, 1.5D-3 and 1.5-3 alike). `c` moves past it.
std::int64_t AnswerReader::exponent_part(int& c) {
  const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
  if (!letter && !is_sign(c)) return 0;
  if (letter) c = take();
  const bool negative = c == '-';
  if (is_sign(c)) c = take();
  if (!is_digit(c)) fail(ReadError::bad_real);
  std::int64_t exponent = 0;
  for (; is_digit(c); c = take()) exponent = append_digit(exponent, c);
  return negative ? -exponent : exponent;
}

AnswerReader::Value AnswerReader::real_value(int c, float& target) {
  if (lookahead_ == kNone && one_pass_decimals_ && plain_decimal(c, target)) return Value::read;
  return repeatable(c, [&](int first, bool repeat_allowed) -> std::optional<std::int64_t> {
    const Sign sign = take_sign(first);
    if (first == 'I' || first == 'i' || first == 'N' || first == 'n') {
      target = named_real(first, sign);
      unread(first);
      return std::nullopt;
    }
    const Mantissa m = mantissa(first);
    if (first == '*' && repeat_allowed && !sign.present && !m.point) return m.leading;
    const std::int64_t exponent = exponent_part(first);
    if (!is_separator(first)) fail(ReadError::bad_real);
    unread(first);
    if (!m.digits.any) fail(ReadError::real_without_digits);  // ".", "-." or ".E5"
    target = nearest_float(m.digits, exponent, sign.negative);
    return std::nullopt;
  });
}

AnswerReader::Value AnswerReader::text_value(int c, text::Name& target) {
  return repeatable(c, [&](int first, bool repeat_allowed) -> std::optional<std::int64_t> {
    TextValue value;
    if (repeat_allowed && is_digit(first)) {  // a repeat count, or the start of a text such as 123
      std::int64_t count = 0;
      for (; is_digit(first); first = take()) {
        value.add(first);
        count = append_digit(count, first);
      }
      if (first == '*') return count;
    }
    if (value.length == 0 && is_quote(first)) {
      first = quoted_text(first, value);
    } else {
      auto add = [&](std::string_view run) { value.add(run); };
      for (; !is_separator(first); first = take()) {
        value.add(first);
        scan_runs(kPlainText, add);
      }
    }
    unread(first);
    target = value.text;
    return std::nullopt;
  });
}

// A quoted text after its opening `quote`: every character up to the same
// quote, two of them standing for one, line ends dropped. Returns the
// character after the closing quote, which must be a separator or "!".
int AnswerReader::quoted_text(int quote, TextValue& value) {
  const ByteClass& inside = quote == '"' ? kInsideQuotes : kInsideApostrophes;
  auto add = [&](std::string_view run) { value.add(run); };
  int c = 0;
  for (;;) {
    c = take();
    if (c == kLineEnd) continue;  // the text goes on at the start of the next line
    if (c == quote) {
      c = take();
      if (c != quote) break;  // a doubled quote stands for one
    }
    value.add(c);
    scan_runs(inside, add);
  }
  if (!is_separator(c) && c != '!') fail(ReadError::invalid_string);
  return c;
}

// ---- The four readings ---------------------------------------------------

void AnswerReader::read_free_integer(std::int32_t& target, Question question) {
  free_form(question, ReadingRule::free_integer, [&](int c) { integer_value(c, target); });
}

void AnswerReader::read_free_real(float& target, Question question) {
  free_form(question, ReadingRule::free_real, [&](int c) { real_value(c, target); });
}

void AnswerReader::read_free_text(text::Name& target, Question question) {
  free_form(question, ReadingRule::free_text, [&](int c) { text_value(c, target); });
}

// The first three columns of one line: blanks, an optional sign, digits and
// blanks. A line end or a comma ends the field early.
void AnswerReader::read_fixed_integer(std::int32_t& target, Question question) {
  assert(lookahead_ == kNone);
  question_ = question;
  rule_ = ReadingRule::fixed_integer;
  int field[3];
  int taken = 0;
  bool line_end = false;
  bool comma = false;
  while (taken < 3) {
    const int c = raw_character();
    if (c == kEnd) break;
    line_end = c == kLineEnd;
    comma = c == ',';
    if (line_end || comma) break;
    field[taken++] = c;
  }
  if (taken < 3 && !line_end && !comma) fail(ReadError::end_of_file);

  int i = 0;
  while (i < taken && field[i] == ' ') ++i;
  std::int32_t value = 0;
  if (i < taken) {
    const bool negative = field[i] == '-';
    // A sign must not end the field.
    if (is_sign(field[i]) && ++i == taken) fail(ReadError::bad_fixed_integer);
    for (; i < taken; ++i) {
      if (field[i] == ' ') continue;  // blanks count for nothing, wherever they stand
      if (!is_digit(field[i])) fail(ReadError::bad_fixed_integer);
      value = value * 10 + (field[i] - '0');
    }
    if (negative) value = -value;
  }
  target = value;

  // The rest of the line is discarded; it must end with a line end.
  if (!line_end && !discard_raw_line()) fail(ReadError::end_of_file);
}

}  // namespace taxweight::console
