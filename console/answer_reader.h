// The answer reader: turns the lines typed on standard input into the values
// the dialogue asks for, by four reading rules.
//
// Every reading consumes the line on which its answer ends, so every question
// starts at the beginning of a line. Free-form readings take values separated
// by blanks, commas, slashes, semicolons or the line end, know null answers
// (the target keeps its value), repeat forms r*value and quoted texts; an
// empty answer line waits for the next one. The fixed-column reading takes the
// first three columns of one line. An answer that cannot be read, or the end
// of input, throws InputFailure: the run ends at the top of the dialogue.
//
// Memory is fixed: input passes through one block buffer and a value keeps
// only what it needs, whatever the length of a line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "console/byte_stream.h"
#include "text/fixed_text.h"

namespace taxweight::console {

// Why an answer could not be read. Each ends the run.
enum class ReadError {
  bad_integer,            // neither digit nor separator where one is needed, or a lone sign
  integer_overflow,       // an integer magnitude above 2147483647
  zero_repeat_count,      // a repeat form 0*value
  repeat_count_overflow,  // a repeat count above 200000000
  bad_real,               // not a number, word or repeat form of a real
  real_without_digits,    // a real of the right form but without any digit, such as "."
  invalid_string,         // a quoted text followed by neither separator nor "!"
  bad_fixed_integer,      // a fixed-column field that is not blanks, a sign and digits
  end_of_file,            // the input ended where an answer was still needed
};

// The message of a read error, as the error line shows it (item 1: every
// question of the dialogue reads one value).
std::string_view read_error_message(ReadError error);

// What a question asks, in the user's words, for the failure report. Made
// only from a string literal, so the text lives for the whole run whoever
// holds it.
class Question {
 public:
  template <std::size_t N>
  consteval Question(const char (&text)[N]) : text_(text, N - 1) {}  // NOLINT: implicit on purpose
  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// The four reading rules.
enum class ReadingRule { free_integer, free_real, free_text, fixed_integer };

// What an answer by `rule` must look like, in plain words: "a whole number".
std::string_view expected_form(ReadingRule rule);

// Thrown when an answer cannot be read: what went wrong, the question and its
// reading rule, and the line of the input (from 1) of the byte at which the
// failure was found; at the end of input, the line after the last.
class InputFailure : public std::exception {
 public:
  InputFailure(ReadError error, Question question, ReadingRule rule, std::int64_t line)
      : error_(error), question_(question), rule_(rule), line_(line) {}
  ReadError error() const { return error_; }
  std::string_view question() const { return question_.text(); }
  ReadingRule rule() const { return rule_; }
  std::int64_t line() const { return line_; }
  const char* what() const noexcept override { return read_error_message(error_).data(); }

 private:
  ReadError error_;
  Question question_;
  ReadingRule rule_;
  std::int64_t line_;
};

// How the reader may read a real. The one-pass reading of plain decimals
// gives the same values as the full rule; the full rule alone is there for
// the tests and fuzzers that prove it.
enum class DecimalReading { one_pass_when_plain, full_rule_only };

class AnswerReader {
 public:
  explicit AnswerReader(ByteSource& source,
                        DecimalReading decimals = DecimalReading::one_pass_when_plain)
      : source_(source), one_pass_decimals_(decimals == DecimalReading::one_pass_when_plain) {}
  AnswerReader(const AnswerReader&) = delete;
  AnswerReader& operator=(const AnswerReader&) = delete;

  // Each reading stores the value it read in `target`, leaves `target` as it
  // was for a null answer, or throws InputFailure. `question` names the
  // question in the user's words for the failure report.
  void read_free_integer(std::int32_t& target, Question question);
  void read_free_real(float& target, Question question);
  void read_free_text(text::Name& target, Question question);
  void read_fixed_integer(std::int32_t& target, Question question);

  // Set the first time a free-form reading meets the end of input.
  bool end_of_input_seen() const { return eof_mark_; }

  // Character codes besides the bytes 0 to 255.
  static constexpr int kLineEnd = 256;  // LF, or CR LF
  static constexpr int kEnd = -1;       // the input has ended
  static constexpr int kNone = -2;      // no look-ahead

 private:
  enum class Value { read, null };

  // Bytes and characters.
  bool fill();
  int raw_character();
  int take();
  void unread(int c) { lookahead_ = c; }
  int take_after_blanks();
  using ByteClass = std::array<bool, 256>;
  template <typename EachRun>
  void scan_runs(const ByteClass& accept, EachRun each_run);
  bool discard_raw_line();
  void discard_rest_of_line();

  // The frame of a free-form reading.
  template <typename ValueRule>
  void free_form(Question question, ReadingRule reading, ValueRule rule);
  void skip_empty_answer_lines();
  bool consume_separator();
  [[noreturn]] void fail(ReadError error) const;
  std::int64_t failure_line(ReadError error) const;

  // Value rules; each takes the first character of the value.
  struct Sign {
    bool present = false;
    bool negative = false;
  };
  struct Mantissa;
  struct TextValue;
  template <typename Attempt>
  Value repeatable(int c, Attempt attempt);
  Sign take_sign(int& c);
  std::int64_t repeat_count(std::int64_t count) const;
  Value integer_value(int c, std::int32_t& target);
  Value real_value(int c, float& target);
  bool plain_decimal(int c, float& target);
  float named_real(int& c, Sign sign);
  Mantissa mantissa(int& c);
  std::int64_t exponent_part(int& c);
  Value text_value(int c, text::Name& target);
  int quoted_text(int quote, TextValue& value);

  ByteSource& source_;
  bool one_pass_decimals_;
  std::array<char, 65536> buffer_;  // only what fill() wrote is read
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool source_ended_ = false;
  bool eof_mark_ = false;
  int lookahead_ = kNone;
  Question question_ = "an answer";
  ReadingRule rule_ = ReadingRule::free_integer;
  // Lines: the line feeds consumed, and whether the last byte consumed was one.
  std::int64_t line_feeds_ = 0;
  bool after_line_feed_ = true;
};

}  // namespace taxweight::console
