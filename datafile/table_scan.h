// The rows of a CSV or TSV table, split by libcsv as the input streams in:
// the delimiter told from the header line, the limits that keep a hostile
// file from taking unbounded memory, and the line of every fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/byte_source.h"
#include "datafile/study.h"
#include "datafile/table_cells.h"
#include "datafile/table_reader.h"

struct csv_parser;

namespace taxweight::datafile::table {

// Columns in a row, the species column included.
inline constexpr std::size_t kMaxColumns = 65'536;
// Bytes in one field, in one line of the file, and in the header's cells
// together (which may run over several lines, in quotes).
inline constexpr std::size_t kMaxFieldBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;
// Data rows, each of which may be a species of its own.
inline constexpr std::size_t kMaxRows = 2'147'483'647;
// Bytes read from the input at a time.
inline constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

// How the table is written, told from its first bytes.
struct Layout {
  char delimiter = ',';
  bool byte_order_mark = false;  // a UTF-8 byte-order mark to skip
};

// The delimiter of the header line: the one of ',', ';' and tab that occurs
// most often outside quotes on the first line that is not blank; on a tie,
// tab before ';' before ',' (the less often a character is part of a name,
// the more its presence tells), and ',' when none occurs. Reads only the
// first 64 KiB, without consuming them. Throws DataFileError for UTF-16 text.
Layout detect_layout(DataInput& input);

// One reading of the table from the current position of `input`, handing
// its rows to a handler `rows` with these members (whatever they throw ends
// the reading and is thrown again by run):
//
//   void header(std::vector<std::string> names);  // every header cell, at least two
//   void species(std::string_view name, const TableScanner& at);  // a data row's first cell, not
//   empty void cell(std::size_t column, std::string_view raw, const TableScanner& at);  // column
//   0: the first character void row_end(const TableScanner& at);
//
// Header cells and species names come trimmed of blanks; character cells
// come as libcsv leaves them, without the blanks around an unquoted cell but
// with those inside quotes, for the handler to trim (a measurement that
// from_chars reads whole needs no trimming). Lines are counted from 1 at every LF, CR LF
// or lone CR, inside quotes or not. Blank lines, lines of blanks and rows
// whose cells are all empty are skipped (spreadsheets export empty rows as
// ",,,"). Faults thrown as DataFileError with their line: a NUL byte, a
// misplaced or unclosed quote, a field or line beyond its limit, more than
// kMaxColumns columns, a header with the species column only, a row with
// another number of fields than the header or without a species name, an
// empty file, no header, a header and no rows.
class TableScanner {
 public:
  TableScanner(DataInput& input, Layout layout, std::size_t block_bytes = kBlockBytes);
  ~TableScanner();
  TableScanner(const TableScanner&) = delete;
  TableScanner& operator=(const TableScanner&) = delete;

  template <typename Rows>
  void run(Rows& rows) {
    run(&on_field<Rows>, &on_row<Rows>, &rows);
  }

  // The line where a field being handed out begins (its text may hold line
  // ends), and where the current row begins.
  std::int64_t line_of(std::string_view field) const;
  std::int64_t row_line() const { return row_line_; }

 private:
  using FieldCallback = void (*)(void*, std::size_t, void*);
  using RowCallback = void (*)(int, void*);
  struct Reading {
    TableScanner* scanner;
    void* rows;
  };
  enum class Role { none, header, species, character };

  // libcsv's callbacks: C frames, which no exception may cross.
  template <typename Rows>
  static void on_field(void* text, std::size_t size, void* data) {
    const Reading& reading = *static_cast<Reading*>(data);
    TableScanner& scanner = *reading.scanner;
    if (scanner.failure_) return;
    try {
      std::string_view cell(static_cast<const char*>(text), size);
      switch (scanner.field(cell)) {
        case Role::character:
          static_cast<Rows*>(reading.rows)->cell(scanner.field_index_ - 2, cell, scanner);
          break;
        case Role::species: static_cast<Rows*>(reading.rows)->species(cell, scanner); break;
        case Role::header:
        case Role::none: break;
      }
    } catch (...) {
      scanner.failure_ = std::current_exception();
    }
  }
  template <typename Rows>
  static void on_row(int /*terminator*/, void* data) {
    const Reading& reading = *static_cast<Reading*>(data);
    TableScanner& scanner = *reading.scanner;
    if (scanner.failure_) return;
    try {
      switch (scanner.row()) {
        case Role::character: static_cast<Rows*>(reading.rows)->row_end(scanner); break;
        case Role::header:
          static_cast<Rows*>(reading.rows)->header(std::move(scanner.names_));
          break;
        case Role::species:
        case Role::none: break;
      }
    } catch (...) {
      scanner.failure_ = std::current_exception();
    }
  }

  // The field's role, its text trimmed in place; the structure's faults.
  Role field(std::string_view& cell) {
    if (field_index_ == 0) row_line_ = line_of(cell);
    const std::size_t index = field_index_++;
    if (index != 0 && index < columns_ && !no_species_) return Role::character;
    cell = trim_blanks(cell);
    return rare_field(cell, index);
  }
  Role rare_field(std::string_view cell, std::size_t index);
  Role row();
  void run(FieldCallback on_field, RowCallback on_row, void* rows);
  void feed(const char* data, std::size_t size);
  void parse(const char* data, std::size_t size);
  [[noreturn]] void parser_failure();
  [[noreturn]] void fail(std::int64_t line, const std::string& what) const;
  void finish();

  DataInput& input_;
  Layout layout_;
  std::size_t block_bytes_;
  std::unique_ptr<csv_parser> parser_;
  FieldCallback on_field_ = nullptr;
  RowCallback on_row_ = nullptr;
  Reading reading_{};
  std::exception_ptr failure_;

  std::int64_t line_ = 1;    // the line of the bytes being parsed
  bool after_cr_ = false;    // the last byte fed was a CR (an LF next ends no line)
  std::uint64_t bytes_ = 0;  // bytes fed, the byte-order mark not counted

  bool in_header_ = true;
  std::vector<std::string> names_;
  std::size_t columns_ = 0;  // the header's fields; 0 while it is read
  std::size_t field_index_ = 0;
  std::size_t header_bytes_ = 0;
  std::size_t line_bytes_ = 0;  // of the line being fed, so far
  std::int64_t row_line_ = 1;
  std::int64_t header_line_ = 1;
  bool no_species_ = false;  // the current row's first cell is empty
  std::size_t rows_ = 0;
};

// read_table, reading `block_bytes` at a time: the tests and the fuzzer
// read the same bytes in several block sizes.
Study read_table_in_blocks(DataInput& input, const TableOptions& options, std::size_t block_bytes);

}  // namespace taxweight::datafile::table
