// What the readings of a table share: the columns chosen, each kept in the
// least memory that still lets its kind be decided at the end, and the
// species of every row.
//
// A column's kind is known only when the whole table has been read: it is
// continuous when every cell is a measurement and some species has two rows
// or more. So while a column holds only measurements it keeps their floats
// (4 bytes a cell, NaN for missing data) and, for the case that it turns out
// discrete, the texts of its cells as ids into a dictionary: 1 byte a cell
// while it has at most 255 distinct texts, 4 bytes beyond that as long as no
// species has come twice (a one-row-per-species table, where numbers are
// states). Once a species comes twice and a column of measurements has more
// than 255 distinct texts, its texts are dropped: it will be continuous
// unless a cell that is not a measurement comes later, and then its texts
// are read again from the file (a second reading of those columns only), or,
// when the input cannot be read again, the character is not weighed, with
// the reason. A column that meets a cell that is not a measurement keeps
// 4-byte ids and its dictionary only.
// Tested in tests/readers/table_reader_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/table/names.h"
#include "readers/table/shape_plan.h"
#include "readers/table/split.h"
#include "readers/table/store.h"
#include "readers/table/table_options.h"
#include "study/study.h"

namespace taxweight::datafile {
class WorkerPool;
}

namespace taxweight::datafile::table {

inline constexpr std::int32_t kMissingId = -1;
inline constexpr std::uint8_t kNarrowMissing = 255;
inline constexpr std::int32_t kNarrowTexts = 255;  // distinct texts a 1-byte id tells apart

enum class Mode {
  measurements,    // every cell so far a measurement or missing
  texts,           // discrete: text ids only
  second_reading,  // discrete, but its earlier texts were dropped
};
enum class Ids { none, narrow, wide };
// What a column is to the study, beside its cells' kind (shape.h).
enum class Role {
  character,     // weighed as its cells and the options say
  identifier,    // a different value on every row: listed, not weighed
  species_name,  // the genus that completes the species' names: listed, not weighed
  coded,         // whole numbers the same within each species: discrete
  ignored,       // empty, with an empty header, at the end: left out
};

struct alignas(64) Column {  // what each cell reads, on one cache line
  Mode mode = Mode::measurements;
  Ids ids = Ids::narrow;
  std::optional<CharacterKind> kind;  // as the options give it, else told from the cells
  Role role = Role::character;
  std::uint32_t field = 0;     // in the header
  std::uint32_t position = 0;  // among the cells of a row batch
  AppendArray<float> values;   // measurements; NaN for missing data
  std::size_t measured = 0;    // the values that are not NaN
  AppendArray<std::uint8_t> narrow;
  AppendArray<std::int32_t> wide;
  TextDictionary texts;
  std::size_t numbers = 0;  // once discrete: the cells that are measurements
  std::size_t others = 0;   // once discrete: the cells neither measurements nor missing
  std::size_t dropped = 0;  // forced continuous: cells not measurements, read as missing
  std::string first_text;   // the first cell that is not a measurement, if any
  std::int64_t first_line = 0;

  void drop_values() { values.release(); }
  void drop_texts() {
    narrow.release();
    wide.release();
    texts.release();
    ids = Ids::none;
  }
  void widen() {
    narrow.for_each([this](std::size_t, std::uint8_t id) {
      wide.push_back(id == kNarrowMissing ? kMissingId : static_cast<std::int32_t>(id));
    });
    narrow.release();
    ids = Ids::wide;
  }
};

struct TableData {
  explicit TableData(const TableOptions& table_options) : options(table_options) {}

  const TableOptions& options;
  bool header_may_name_species = true;  // false: the first column names them, as the plan doubted
  std::vector<std::string> names;       // the header's cells
  std::int64_t header_line = 0;
  RowLayout layout;              // from the first reading's header
  ShapePlan plan;                // the same
  std::vector<Column> columns;   // one a character, in the layout's order
  std::size_t genus_joined = 0;  // rows whose species the genus completed
  std::string first_joined;      // the first species so named
  std::string doubt;             // why the plan's species column was given up, if it was
  TextIndex species_index;
  SpellingIndex spellings;
  AppendArray<std::int32_t> species_of_row;
  bool repeated = false;  // some species has two rows or more
  bool grouped = true;    // each species' rows follow each other

  // The id of a species already in `study`, or its new id.
  std::int32_t species_id(Study& study, std::string_view name) {
    return species_id_hashed(study, name, TextIndex::hash_of(name));
  }
  // The same, `hash` being TextIndex::hash_of(name).
  std::int32_t species_id_hashed(Study& study, std::string_view name, std::uint32_t hash) {
    const auto fresh = static_cast<std::int32_t>(study.species.size());
    return species_index.find_or_add_hashed(name, hash, fresh,
                                            [&study](std::int32_t id) -> std::string_view {
                                              return study.species[static_cast<std::size_t>(id)];
                                            });
  }
};

// The characters from the columns of the first reading, their notes, and
// the warnings of the forced-continuous columns; the indices of the
// characters that need the second reading. A column at a time on the threads
// of `pool`, when there is one; the study is the same either way.
std::vector<std::size_t> fill_characters(TableData& data, Study& study, WorkerPool* pool);

// The species of row `r` of a batch, with its genus when the plan joins one.
inline std::string_view row_species(const TableData& data, const RowBatch& batch, std::size_t r,
                                    std::string& buffer, bool& joined) {
  const std::size_t stride = data.layout.characters.size() + 1;
  const std::string_view species = batch.cells[r * stride];
  joined = false;
  if (!data.plan.genus_position) return species;
  return with_genus(species, batch.cells[r * stride + 1 + *data.plan.genus_position], buffer,
                    joined);
}

// A discrete character from a column's text ids, when they are all there.
void fill_discrete(Character& character, Column& column, const TableData& data, const Study& study);

// Why a column that needed a second reading is discrete: its first cell that
// is not a number.
std::string discrete_reason(const Column& column);

}  // namespace taxweight::datafile::table
