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
#include <string>
#include <string_view>

#include "console/byte_stream.h"
#include "console/fixed_text.h"

namespace taxweight::console {

// Why an answer could not be read. Each ends the run.
enum class ReadError {
  bad_integer,          // neither digit nor separator where one is needed, or a lone sign
  integer_overflow,     // an integer magnitude above 2147483647
  zero_repeat_count,    // a repeat form 0*value
  repeat_count_overflow,// a repeat count above 200000000
  bad_real,             // not a number, word or repeat form of a real
  real_without_digits,  // a real of the right form but without any digit, such as "."
  invalid_string,       // a quoted text followed by neither separator nor "!"
  bad_fixed_integer,    // a fixed-column field that is not blanks, a sign and digits
  end_of_file,          // the input ended where an answer was still needed
};

// The message of a read error, as the error line shows it (item 1: every
// question of the dialogue reads one value).
std::string_view read_error_message(ReadError error);

// Thrown when an answer cannot be read; `question` names what was asked.
class InputFailure : public std::exception {
 public:
  InputFailure(ReadError error, std::string_view question) : error_(error), question_(question) {}
  ReadError error() const { return error_; }
  std::string_view question() const { return question_; }
  const char* what() const noexcept override { return read_error_message(error_).data(); }

 private:
  ReadError error_;
  std::string_view question_;
};

class AnswerReader {
 public:
  explicit AnswerReader(ByteSource& source) : source_(source) {}
  AnswerReader(const AnswerReader&) = delete;
  AnswerReader& operator=(const AnswerReader&) = delete;

  // Each reading stores the value it read in `target`, leaves `target` as it
  // was for a null answer, or throws InputFailure. `question` names the
  // question in the user's words for the failure report; it must outlive the
  // call.
  void read_free_integer(std::int32_t& target, std::string_view question);
  void read_free_real(float& target, std::string_view question);
  void read_free_text(Name& target, std::string_view question);
  void read_fixed_integer(std::int32_t& target, std::string_view question);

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
  void free_form(std::string_view question, ValueRule rule);
  void skip_empty_answer_lines();
  bool consume_separator();
  [[noreturn]] void fail(ReadError error) const;

  // Value rules; each takes the first character of the value.
  Value integer_value(int c, std::int32_t& target);
  Value real_value(int c, float& target);
  bool plain_decimal(int c, float& target);
  Value text_value(int c, Name& target);
  std::int64_t repeat_count(std::int64_t count) const;

  ByteSource& source_;
  std::array<char, 65536> buffer_;  // only what fill() wrote is read
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool source_ended_ = false;
  bool eof_mark_ = false;
  int lookahead_ = kNone;
  std::string_view question_;
};

}  // namespace taxweight::console
