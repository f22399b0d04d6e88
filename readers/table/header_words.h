// The words of a table's header that name a taxon, a genus or an
// identifier of specimens, and a column as a mend names it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taxweight::datafile::table {

// Header cells as the survey reads them: in any letter case, blanks, '_',
// '-' and '.' aside.
bool names_taxon(std::string_view header);  // species, taxon, taxa, scientificName, OTU
bool names_genus(std::string_view header);  // genus
// catalogNumber, catalog number, specimen, voucher, ID, occurrenceID,
// specimen_no, accession, "#" and the like: a header that names no
// property of a specimen, only which specimen a row is.
bool names_identifier(std::string_view header);

// `text` begins with `prefix`, in any letter case of ASCII.
bool begins_with(std::string_view text, std::string_view prefix);

// `value` as one word of a shell's command line: as it is when it needs no
// quotes, else in single quotes; nothing for a value that holds a quote or
// a line end.
std::optional<std::string> shell_word(std::string_view value);

// A column as a mend names it on the command line: its header when that is
// short and plain, else its number.
std::string column_for_option(const std::vector<std::string>& names, std::size_t field);

}  // namespace taxweight::datafile::table
