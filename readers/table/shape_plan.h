// What a reading takes from each row for the survey of a table's layout:
// the columns the header proposes, those whose every value must be seen,
// and a species named by its genus and epithet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/table/columns.h"
#include "readers/table/store.h"

namespace taxweight::datafile::table {

// Whether every value of a column differs from every other, told as the
// rows come: a missing cell or a value met before decides it, and that
// cell's value and line are kept for the message.
class DistinctValues {
 public:
  void add(std::string_view cell, std::int64_t line);
  bool distinct() const { return distinct_; }
  std::int64_t repeat_line() const { return repeat_line_; }
  const std::string& repeated() const { return repeated_; }

 private:
  TextDictionary seen_;
  bool distinct_ = true;
  std::int64_t repeat_line_ = 0;
  std::string repeated_;
};

// A column whose values the survey must see all of: a candidate identifier,
// or the first column when a header's taxon column was taken over it.
struct TrackedColumn {
  std::uint32_t field = 0;
  std::size_t position = 0;  // among the cells of a row batch
  bool identifier = false;   // an identifier when every value differs
  DistinctValues values;
};

// The columns a reading takes from each row, as the header proposes them.
struct ShapePlan {
  ColumnChoice choice;
  std::vector<std::uint32_t> fields;    // read from each row: the characters and those surveyed
  std::vector<std::int32_t> column_at;  // of each field read: its character, or -1
  std::vector<TrackedColumn> tracked;
  std::optional<std::size_t> genus_position;
  std::vector<std::size_t> trailing;  // characters with an empty header at the end
};

ShapePlan plan_shape(const std::vector<std::string>& names, ColumnChoice choice);

// The species of a row: its species cell as it stands when it begins with
// the row's genus (in any letter case) or the genus cell is empty, else
// genus and epithet joined by a space, in `buffer`. `joined` says which.
std::string_view with_genus(std::string_view species, std::string_view genus, std::string& buffer,
                            bool& joined);

}  // namespace taxweight::datafile::table
