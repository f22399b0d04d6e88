// The layout of a table as a whole, looked at before the kinds of its
// columns are chosen: a catalogue number in the first column and the
// species in a column whose header names a taxon, a genus column that
// completes epithets, columns that identify the specimens rather than
// describe them, and an empty column a spreadsheet leaves at the end. The
// header proposes (columns.h); the cells, once read, confirm, and what the
// reading makes of the table is said on standard error with the mend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/table/columns.h"
#include "readers/table/store.h"
#include "study/study.h"

namespace taxweight::datafile::table {

struct TableData;

// Header cells as the survey reads them: in any letter case, blanks, '_',
// '-' and '.' aside.
bool names_taxon(std::string_view header);  // species, taxon, taxa, scientificName, OTU
bool names_genus(std::string_view header);  // genus
// catalogNumber, catalog number, specimen, voucher, ID, occurrenceID,
// specimen_no, accession, "#" and the like: a header that names no
// property of a specimen, only which specimen a row is.
bool names_identifier(std::string_view header);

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

// The first column, when a header's taxon column was taken over it and it
// repeats a value: the species column is then the first, as without the
// header's say, and the table must be read again so.
const TrackedColumn* doubtful_species(const TableData& data);

// The message of that doubt: as a warning when the table was read again
// with the first column as the species, or as the fault that refuses a
// table that cannot be read again, naming `input`.
std::string species_doubt(const std::vector<std::string>& names, std::size_t taxon,
                          const TrackedColumn& first, const std::string& input);

// What the cells confirm, once every row is read: the roles of the columns
// (identifiers, the genus, empty columns at the end) and the warnings that
// say so, with their mends.
void survey_shape(TableData& data, Study& study);

// The characters of the empty columns at the end, left out of the study.
void drop_ignored(TableData& data, Study& study);

// A column as a mend names it on the command line: its header when that is
// short and plain, else its number.
std::string column_for_option(const std::vector<std::string>& names, std::size_t field);

}  // namespace taxweight::datafile::table
