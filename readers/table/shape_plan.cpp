// The plan of a reading for the survey of a table's layout.
// Tested in tests/readers/table_reader_test.cpp.
#include "readers/table/shape_plan.h"

#include <algorithm>

#include "readers/table/cells.h"
#include "readers/table/header_words.h"

namespace taxweight::datafile::table {

void DistinctValues::add(std::string_view cell, std::int64_t line) {
  if (!distinct_) return;
  const auto fresh = static_cast<std::int32_t>(seen_.size());
  if (!is_missing(cell) && seen_.intern(cell) == fresh) return;
  distinct_ = false;
  repeat_line_ = line;
  repeated_ = cell;
  seen_.release();
}

ShapePlan plan_shape(const std::vector<std::string>& names, ColumnChoice choice) {
  ShapePlan plan;
  const std::vector<std::uint32_t>& characters = choice.characters;
  // The fields read: the characters, the genus and the first column when
  // the survey needs them.
  std::vector<std::uint32_t> fields = characters;
  if (choice.genus) fields.push_back(static_cast<std::uint32_t>(*choice.genus));
  if (choice.species_from_header) fields.push_back(0);
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  const auto position = [&fields](std::size_t field) {
    return static_cast<std::size_t>(std::lower_bound(fields.begin(), fields.end(), field) -
                                    fields.begin());
  };
  plan.column_at.assign(fields.size(), -1);
  for (std::size_t c = 0; c < characters.size(); ++c) {
    plan.column_at[position(characters[c])] = static_cast<std::int32_t>(c);
  }
  if (choice.genus) plan.genus_position = position(*choice.genus);
  // The columns whose every value must be seen: those whose header names
  // an identifier, and the first when a header's taxon column was taken
  // over it (unless it is the genus, which repeats by nature).
  const bool genus_first = names_genus(names[0]);
  for (std::size_t c = 0; c < characters.size(); ++c) {
    const std::uint32_t field = characters[c];
    const bool first = field == 0 && choice.species_from_header && !genus_first;
    if (choice.named[c] == 0 && (first || names_identifier(names[field])) &&
        !(choice.genus && *choice.genus == field)) {
      plan.tracked.push_back({field, position(field), true, {}});
    }
  }
  if (choice.species_from_header && !genus_first &&
      std::none_of(plan.tracked.begin(), plan.tracked.end(),
                   [](const TrackedColumn& t) { return t.field == 0; })) {
    plan.tracked.push_back({0, position(0), false, {}});
  }
  // Columns with an empty header at the end, but those the options name.
  for (std::size_t field = names.size(); field-- > 1 && names[field].empty();) {
    const auto at = std::find(characters.begin(), characters.end(), field);
    if (at == characters.end()) continue;
    const auto c = static_cast<std::size_t>(at - characters.begin());
    if (choice.named[c] == 0) plan.trailing.push_back(c);
  }
  plan.fields = std::move(fields);
  plan.choice = std::move(choice);
  return plan;
}

std::string_view with_genus(std::string_view species, std::string_view genus, std::string& buffer,
                            bool& joined) {
  joined = false;
  if (genus.empty()) return species;
  if (begins_with(species, genus) &&
      (species.size() == genus.size() || species[genus.size()] == ' ')) {
    return species;
  }
  buffer.assign(genus);
  buffer += ' ';
  buffer += species;
  joined = true;
  return buffer;
}

}  // namespace taxweight::datafile::table
