// The rows of a CSV or TSV table as the input streams in: the delimiter told
// from the header line, lines without quotes split directly (table_split.h)
// and the others by libcsv, the limits that keep a hostile file from taking
// unbounded memory, and the line of every fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "readers/table/split.h"
#include "readers/table/table_options.h"
#include "study/byte_source.h"
#include "study/study.h"

struct csv_parser;

namespace taxweight::datafile {
class WorkerPool;
}

namespace taxweight::datafile::table {

// Columns in a row, the species column included.
inline constexpr std::size_t kMaxColumns = 65'536;
// Bytes in one field, in one line of the file, and in the cells of one row
// together (which may run over several lines, in quotes).
inline constexpr std::size_t kMaxFieldBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;
// Data rows, each of which may be a species of its own.
inline constexpr std::size_t kMaxRows = 2'147'483'647;
// Bytes looked at to tell the layout.
inline constexpr std::size_t kBlockBytes = std::size_t{64} << 10;
// Bytes read from the input at a time: also the longest line split without
// libcsv, so that no such line holds a field beyond kMaxFieldBytes.
inline constexpr std::size_t kReadBytes = kMaxFieldBytes;
// Lines are split in pieces of about this size, each a batch of rows (one
// piece a task when several threads split).
inline constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

// How the table is written, told from its first bytes, and the tokens of
// missing data its options add (TableOptions::missing).
struct Layout {
  char delimiter = ',';
  bool byte_order_mark = false;  // a UTF-8 byte-order mark to skip
  std::vector<std::string> missing;
};

// The delimiter of the header line: the one of ',', ';' and tab that occurs
// most often outside quotes on the first line that is not blank; on a tie,
// tab before ';' before ',' (the less often a character is part of a name,
// the more its presence tells), and ',' when none occurs. Reads only the
// first 64 KiB, without consuming them. Throws DataFileError for UTF-16 text.
Layout detect_layout(DataInput& input);

// How a reading goes about its work; the results are the same whatever it
// is. The tests and the fuzzer compare the ways.
struct ScanTuning {
  std::size_t block_bytes = kReadBytes;   // read at a time; a longer line goes through libcsv
  bool split_directly = true;             // false: every line through libcsv
  std::int32_t jobs = 1;                  // threads that read, the caller's included
  std::size_t piece_bytes = kPieceBytes;  // lines split as one batch, about
  // The threads that split lines and fill columns: the run's, shared with
  // the weighing; else read_table_tuned starts a pool of `jobs` threads.
  WorkerPool* pool = nullptr;
  // false: every row's species sought in the index and its spelling
  // checked as it comes, with none of the shortcuts of the first reading
  // (a name the same as the last row's taken as its species, the index's
  // slots sought ahead, the spellings checked at the end).
  bool name_shortcuts = true;
};

// What takes the rows of one reading.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // The header's cells, trimmed, at least two, on `line`. Fills in the
  // layout's species field and characters (the rest is filled in already);
  // throws DataFileError for columns that cannot be chosen.
  virtual void header(std::vector<std::string> names, std::int64_t line, RowLayout& layout) = 0;
  // Rows in file order, with the file's lines and without a fault: what
  // must be taken row after row. The batch stays as it is until the next
  // call of fill_columns.
  virtual void rows(const RowBatch& batch) = 0;
  // Takes the rest of the batches handed to rows() since the last call, a
  // column at a time: on the threads of `pool`, or on the caller's when
  // there is none. Each column's cells in file order, whatever the threads.
  virtual void fill_columns(WorkerPool* /*pool*/) {}
};

// One reading of the table from the current position of `input`, handing
// its rows to a sink (whatever the sink throws ends the reading).
//
// Lines are counted from 1 at every LF, CR LF or lone CR, inside quotes or
// not. Blank lines, lines of blanks and rows whose cells are all empty are
// skipped, above the header too. Faults thrown as DataFileError with their line: a NUL byte, a
// misplaced or unclosed quote, a field, line or row beyond its limit, more
// than kMaxColumns columns, a header with the species column only, a row
// with another number of fields than the header or without a species name,
// an empty file, no header, a header and no rows.
class TableScanner {
 public:
  TableScanner(DataInput& input, Layout layout, const ScanTuning& tuning);
  ~TableScanner();
  TableScanner(const TableScanner&) = delete;
  TableScanner& operator=(const TableScanner&) = delete;

  void run(RowSink& sink);

  // The line where the last row delivered begins.
  std::int64_t row_line() const { return row_line_; }

 private:
  struct CsvRow;
  static void on_field(void* text, std::size_t size, void* data);
  static void on_row(int terminator, void* data);

  std::size_t process(const char* data, std::size_t size, bool ended);
  std::size_t next_special(const char* data, std::size_t from, std::size_t size);
  void split_region(std::string_view text);
  WorkerPool* pool() const;
  void deliver(RowBatch& batch, std::int64_t base);
  void csv_field(std::string_view raw);
  void csv_row();
  void feed(const char* data, std::size_t size);
  void parse(const char* data, std::size_t size);
  bool pass_over_long_field();
  // The fault `what` on `line`, or the field over 1 MiB before it that
  // libcsv is passing over.
  [[noreturn]] void fail_after_long_field(std::int64_t line, const std::string& what) const;
  [[noreturn]] void parser_failure();
  [[noreturn]] void fail(std::int64_t line, const std::string& what) const;
  std::int64_t line_of(std::string_view field) const;
  void finish();

  DataInput& input_;
  Layout layout_;
  ScanTuning tuning_;
  RowSink* sink_ = nullptr;
  std::unique_ptr<csv_parser> parser_;
  std::unique_ptr<CsvRow> csv_row_;
  std::vector<RowBatch> batches_;  // of the pieces of a region
  RowBatch csv_batch_;             // the row libcsv has just ended
  std::exception_ptr failure_;     // thrown inside a libcsv callback, thrown again outside
  RowLayout rows_layout_;

  std::int64_t line_ = 1;          // the line of the next byte
  bool after_cr_ = false;          // the last byte taken was a CR (an LF next ends no line)
  bool last_line_by_csv_ = false;  // the last line went to libcsv (so does the LF of its CR LF)
  bool streaming_ = false;         // a line longer than the buffer is going to libcsv
  bool csv_mid_row_ = false;       // libcsv is inside a quoted field that spans lines
  std::uint64_t bytes_ = 0;        // bytes read, the byte-order mark not counted
  std::size_t line_bytes_ = 0;     // of the line being fed to libcsv, so far
  // Where a quoted field over 1 MiB that libcsv passes over begins; 0 for none.
  std::int64_t long_field_line_ = 0;
  static constexpr std::size_t kNotSought = static_cast<std::size_t>(-1);
  std::size_t quote_at_ = kNotSought;  // the next quote at or after a position, or the size
  std::size_t nul_at_ = kNotSought;    // the same for a NUL byte
  bool in_header_ = true;
  std::int64_t header_line_ = 1;
  std::int64_t row_line_ = 1;      // of the last row delivered
  std::int64_t csv_row_line_ = 1;  // of the row libcsv is handing out
  std::size_t rows_ = 0;
};

// read_table as `tuning` says: the tests and the fuzzer read the same bytes
// in several block sizes, through libcsv alone, and on several threads.
Study read_table_tuned(DataInput& input, const TableOptions& options, const ScanTuning& tuning);

}  // namespace taxweight::datafile::table
