// The hash of the table reader's indexes: XXH3 keyed with a seed drawn once
// per run from the system, so that no table, however its names were chosen,
// can make the indexes' probes collide on purpose.
#pragma once

#include <cstdint>
#include <string_view>

namespace taxweight::datafile::table {

// The seed of this run: drawn on the first call, the same for the rest of
// the run.
std::uint64_t run_seed();

// The keyed 64-bit hash of `text`.
std::uint64_t keyed_hash(std::string_view text);

}  // namespace taxweight::datafile::table
