// The note on a column of numbers that a few texts made discrete: the
// texts, and the options that read them as missing data.
// Tested in tests/readers/table_options_test.cpp, tests/readers/table_reader_test.cpp.
#include "readers/table/not_numbers.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "readers/table/cells.h"
#include "readers/table/header_words.h"
#include "text/name_text.h"

namespace taxweight::datafile::table {

// Builds the note in two passes over what it gathers: the column's dictionary is walked once to
// pick the texts that do not read as numbers, then the sentence is joined from them, and advice on
// options follows only when data.repeated is set.
std::string not_numbers_note(const Column& column, const TableData& data) {
  constexpr std::size_t kNamed = 3;  // texts the note names
  std::vector<std::string_view> texts{column.first_text};
  std::size_t more = 0;
  for (std::size_t id = 0; id < column.texts.size(); ++id) {
    const std::string_view text = column.texts.text(static_cast<std::int32_t>(id));
    // first_text already leads the list, so it is skipped here to keep it from being named twice;
    // decimal_comma must be the table's own, as it decides which texts count as numbers.
    if (text == column.first_text || read_measurement(text, data.layout.decimal_comma)) continue;
    if (texts.size() < kNamed) {
      texts.push_back(text);
    } else {
      ++more;
    }
  }
  std::string note = "read as discrete: " + text::quoted_text(column.first_text) + " on line " +
                     std::to_string(column.first_line) + " is not a number";
  for (std::size_t i = 1; i < texts.size(); ++i) {
    // With b and c after the first text: ", nor are b and c"; with two more uncounted by name: ",
    // nor are b, c and 2 more texts", the last "and" then coming from the count below.
    note += i == 1 ? (texts.size() == 2 && more == 0 ? ", nor is " : ", nor are ")
            : i + 1 == texts.size() && more == 0 ? " and "
                                                 : ", ";
    note += text::quoted_text(texts[i]);
  }
  if (more > 0) note += " and " + std::to_string(more) + (more == 1 ? " more text" : " more texts");
  if (data.repeated) {
    std::string tokens;
    bool listed = more == 0;  // a list of tokens, separated by commas, holds them all
    for (const std::string_view text : texts) {
      listed = listed && text.find(',') == std::string_view::npos;
      if (!tokens.empty()) tokens += ',';
      tokens.append(text);
    }
    // One text with a comma, or any text left unnamed, rules out --missing; --continuous is then
    // offered alone, and without a usable column word the note ends with no advice.
    const std::optional<std::string> missing = listed ? shell_word(tokens) : std::nullopt;
    const std::optional<std::string> named = column_for_option(data.names, column.field);
    if (missing) {
      note += ": if " + std::string(texts.size() == 1 ? "it marks" : "they mark") +
              " no measurement, give --missing " + *missing;
      if (named) note += ", or --continuous " + *named + " to read every text as missing data";
    } else if (named) {
      note += ": give --continuous " + *named + " to read every text as missing data";
    }
  }
  return note;
}

}  // namespace taxweight::datafile::table
