// The reading loop: the input in blocks, lines without quotes split
// directly in pieces (on several threads when asked), and the others fed to
// libcsv one line of the file at a time, so that every callback knows its
// line. Both ways give the same rows, judged by the same rule
// (table_split.h).
// Tested in tests/readers/table_options_test.cpp, tests/readers/table_reader_test.cpp.
#include "readers/table/scan.h"

#include <csv.h>
#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "pool/worker_pool.h"
#include "readers/table/cells.h"
#include "study/data_file_error.h"
#include "study/file_head.h"

namespace taxweight::datafile::table {

namespace {

// libcsv grows a field's buffer through this; refusing beyond the limit
// makes it stop with an error instead of buffering a gigabyte line.
// One growth step beyond the limit, so that a field of exactly the limit
// still fits, with the closing quote and blanks libcsv holds until the
// field ends; a field that ends within the step is refused at its end.
constexpr std::size_t kGrowthStep = 1024;
constexpr std::size_t kFieldBuffer = kMaxFieldBytes + kGrowthStep;

constexpr const char* kLongField = "a field longer than 1 MiB";
constexpr const char* kLongFieldOpen = "a field longer than 1 MiB (is a quote left open?)";

void* limited_realloc(void* buffer, std::size_t size) {
  if (size > kFieldBuffer) return nullptr;
  return std::realloc(buffer, size);
}

// The blanks libcsv skips around unquoted fields when the tab is the
// delimiter; else its own test, spaces and tabs, which costs no call.
int is_space(unsigned char c) { return c == ' '; }

// Line ends in a text: LF, CR LF or a lone CR, each counted once.
std::int64_t line_ends(std::string_view text) {
  if (std::memchr(text.data(), '\n', text.size()) == nullptr &&
      std::memchr(text.data(), '\r', text.size()) == nullptr) {
    return 0;  // the common field, within one line
  }
  std::int64_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) ++count;
  }
  return count;
}

// The position of the first LF or CR in [from, size), or size.
std::size_t first_line_end(const char* data, std::size_t from, std::size_t size) {
  const void* lf = std::memchr(data + from, '\n', size - from);
  const std::size_t at_lf =
      lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
  const void* cr = std::memchr(data + from, '\r', at_lf - from);
  return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : at_lf;
}

// The position after the last LF or CR in [from, to), or from.
std::size_t after_last_line_end(const char* data, std::size_t from, std::size_t to) {
  const void* lf = ::memrchr(data + from, '\n', to - from);
  const void* cr = ::memrchr(data + from, '\r', to - from);
  const char* last = std::max(static_cast<const char*>(lf), static_cast<const char*>(cr));
  return last != nullptr ? static_cast<std::size_t>(last - data) + 1 : from;
}

// The end of the line end at `at` (LF, CR, or CR LF when the LF is there).
std::size_t past_line_end(const char* data, std::size_t at, std::size_t size) {
  if (data[at] == '\r' && at + 1 < size && data[at + 1] == '\n') return at + 2;
  return at + 1;
}

}  // namespace

// The row libcsv is handing out, field by field: the cells kept (the
// header's, or a data row's first layout.columns), their lines, and what is
// known of the rest.
struct TableScanner::CsvRow {
  std::string bytes;                // the kept cells, end to end, trimmed
  std::vector<std::size_t> ends;    // of each kept cell in `bytes`
  std::vector<std::int64_t> lines;  // of each kept cell
  std::size_t found = 0;            // fields so far
  bool any_text = false;            // some field is not empty
  bool species_empty = false;       // the species cell has come, empty

  void clear() {
    bytes.clear();
    ends.clear();
    lines.clear();
    found = 0;
    any_text = species_empty = false;
  }
  std::string_view cell(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(bytes).substr(begin, ends[i] - begin);
  }
};

Layout detect_layout(DataInput& input) {
  std::string_view head = input.peek(kBlockBytes);
  Layout layout;
  const FileHead sniffed = sniff_head(head);
  if (sniffed.utf16) throw DataFileError(1, "the file is UTF-16 text: save the table as UTF-8 CSV");
  if (sniffed.byte_order_mark) {
    layout.byte_order_mark = true;
    head.remove_prefix(kByteOrderMark.size());
  }
  std::size_t start = 0;  // of the first line that is not blank
  for (;;) {
    const std::size_t end = head.find_first_of("\r\n", start);
    if (end == std::string_view::npos || !trim_blanks(head.substr(start, end - start)).empty())
      break;
    start = end + 1;
  }
  std::size_t commas = 0;
  std::size_t semicolons = 0;
  std::size_t tabs = 0;
  bool quoted = false;
  for (std::size_t i = start; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '\r' || c == '\n') break;
      commas += c == ',';
      semicolons += c == ';';
      tabs += c == '\t';
    }
  }
  if (tabs > 0 && tabs >= semicolons && tabs >= commas) {
    layout.delimiter = '\t';
  } else if (semicolons > 0 && semicolons >= commas) {
    layout.delimiter = ';';
  }
  return layout;
}

TableScanner::TableScanner(DataInput& input, Layout layout, const ScanTuning& tuning)
    : input_(input),
      layout_(layout),
      tuning_(tuning),
      parser_(std::make_unique<csv_parser>()),
      csv_row_(std::make_unique<CsvRow>()) {
  tuning_.block_bytes = std::max<std::size_t>(tuning_.block_bytes, 1);
  tuning_.jobs = std::max(tuning_.jobs, 1);
  tuning_.piece_bytes = std::max<std::size_t>(tuning_.piece_bytes, 1);
  if (csv_init(parser_.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
  csv_set_delim(parser_.get(), static_cast<unsigned char>(layout_.delimiter));
  if (layout_.delimiter == '\t') csv_set_space_func(parser_.get(), is_space);
  csv_set_realloc_func(parser_.get(), limited_realloc);
  csv_set_blk_size(parser_.get(), kGrowthStep);
  rows_layout_.delimiter = layout_.delimiter;
  rows_layout_.decimal_comma = layout_.delimiter != ',';
  rows_layout_.missing = layout_.missing;
}

TableScanner::~TableScanner() { csv_free(parser_.get()); }

void TableScanner::run(RowSink& sink) {
  sink_ = &sink;
  const std::size_t capacity = tuning_.block_bytes;
  std::vector<char> buffer(capacity);
  std::size_t filled = 0;
  std::size_t mark = layout_.byte_order_mark ? kByteOrderMark.size() : 0;  // still to skip
  for (bool ended = false; !ended;) {
    std::size_t got = input_.read(buffer.data() + filled, capacity - filled);
    ended = got == 0;
    const std::size_t skipped = std::min(mark, got);
    if (skipped > 0) {
      std::memmove(buffer.data() + filled, buffer.data() + filled + skipped, got - skipped);
      mark -= skipped;
      got -= skipped;
    }
    bytes_ += got;
    filled += got;
    const std::size_t used = process(buffer.data(), filled, ended);
    std::memmove(buffer.data(), buffer.data() + used, filled - used);
    filled -= used;
    if (filled == capacity) {  // a line longer than the buffer: to libcsv as it comes
      streaming_ = true;
      feed(buffer.data(), filled);
      filled = 0;
    }
  }
  finish();
}

// Takes the whole lines of data[0, size), and at the end of the input the
// rest; returns how much it took.
std::size_t TableScanner::process(const char* data, std::size_t size, bool ended) {
  quote_at_ = nul_at_ = kNotSought;
  std::size_t p = 0;
  while (p < size) {
    if (after_cr_ && data[p] == '\n') {  // the LF of a CR LF
      if (last_line_by_csv_) {
        feed(data + p, 1);
        csv_mid_row_ = parser_->quoted != 0;
      } else {
        after_cr_ = false;
      }
      ++p;
      continue;
    }
    after_cr_ = false;
    const bool direct = tuning_.split_directly && !streaming_ && !in_header_ && !csv_mid_row_;
    if (direct) {
      const std::size_t special = next_special(data, p, size);
      const std::size_t region =
          special == size && ended ? size : after_last_line_end(data, p, special);
      if (region > p) {
        split_region(std::string_view(data + p, region - p));
        p = region;
        continue;
      }
    }
    // One line, or the part of it there is, to libcsv.
    const std::size_t end = first_line_end(data, p, size);
    if (end == size && !ended && !streaming_) return p;  // wait for the rest of the line
    const std::size_t next = end == size ? size : end + 1;
    feed(data + p, next - p);
    if (end < size) {
      streaming_ = false;
      csv_mid_row_ = parser_->quoted != 0;
    }
    p = next;
  }
  return p;
}

// The next quote or NUL byte at or after `from`, or `size`.
std::size_t TableScanner::next_special(const char* data, std::size_t from, std::size_t size) {
  const auto find = [&](std::size_t& cached, int byte) {
    if (cached == kNotSought || cached < from) {
      const void* at = std::memchr(data + from, byte, size - from);
      cached = at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - data) : size;
    }
    return cached;
  };
  return std::min(find(quote_at_, '"'), find(nul_at_, '\0'));
}

// Whole lines without quotes or NUL bytes, in pieces of about kPieceBytes.
void TableScanner::split_region(std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::vector<std::string_view> pieces;
  for (std::size_t begin = 0; begin < size;) {
    std::size_t end = size;
    if (size - begin > tuning_.piece_bytes) {
      const std::size_t at = first_line_end(data, begin + tuning_.piece_bytes, size);
      if (at < size) end = past_line_end(data, at, size);
    }
    pieces.push_back(text.substr(begin, end - begin));
    begin = end;
  }
  if (batches_.size() < pieces.size()) batches_.resize(pieces.size());
  // What else stops a piece's splitting (an allocation) the pool carries
  // to the caller, in the order of the pieces.
  const auto split = [&](std::size_t i) {
    batches_[i].clear();
    split_lines(pieces[i], rows_layout_, batches_[i]);
  };
  const auto take = [&](std::size_t i) {
    deliver(batches_[i], line_);
    line_ += batches_[i].line_ends;
  };
  WorkerPool* const threads = pool();
  if (threads == nullptr || pieces.size() == 1) {  // each batch taken whole while it is at hand
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      split(i);
      take(i);
      sink_->fill_columns(nullptr);
    }
  } else {  // the pieces split on every thread, then the region's columns filled on every thread
    const auto split_by_columns = [&](std::size_t i) {
      split(i);
      batches_[i].by_columns();  // while the batch is in this thread's cache
    };
    threads->run(pieces.size(), split_by_columns, take);
    sink_->fill_columns(threads);
  }
  after_cr_ = text.back() == '\r';
  last_line_by_csv_ = false;
}

// The pool to split on; none for one thread.
WorkerPool* TableScanner::pool() const {
  WorkerPool* const threads = tuning_.pool;
  return threads != nullptr && threads->threads_wanted() > 1 ? threads : nullptr;
}

// Rows to the sink, their lines made the file's by adding `base`, then the
// batch's fault.
void TableScanner::deliver(RowBatch& batch, std::int64_t base) {
  if (base != 0) {
    for (std::int64_t& line : batch.lines) line += base;
    for (std::int64_t& line : batch.cell_lines) line += base;
  }
  if (batch.rows() > kMaxRows - rows_) {
    fail(batch.lines[kMaxRows - rows_], "more than 2147483647 rows");
  }
  rows_ += batch.rows();
  if (batch.rows() > 0) {
    row_line_ = batch.lines.back();
    sink_->rows(batch);
  }
  if (batch.fault) fail(base + batch.fault->line, batch.fault->what);
}

std::int64_t TableScanner::line_of(std::string_view field) const {
  return line_ - line_ends(field);
}

// Hands libcsv the bytes line by line: the callbacks of one piece all
// belong to the line `line_`.
void TableScanner::feed(const char* data, std::size_t size) {
  last_line_by_csv_ = true;
  while (size > 0) {
    const void* lf = std::memchr(data, '\n', size);
    std::size_t end =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
    if (const void* cr = std::memchr(data, '\r', end); cr != nullptr) {
      end = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
    }
    const bool ends_line = end < size;
    const std::size_t piece = ends_line ? end + 1 : size;
    line_bytes_ += piece;
    if (line_bytes_ > kMaxLineBytes) fail_after_long_field(line_, "a line longer than 16 MiB");
    if (const void* nul = std::memchr(data, '\0', piece); nul != nullptr) {
      // Its faults come first.
      parse(data, static_cast<std::size_t>(static_cast<const char*>(nul) - data));
      fail_after_long_field(line_, "the file is not text: it holds a NUL byte");
    }
    parse(data, piece);
    if (end > 0) after_cr_ = false;
    if (ends_line) {
      line_bytes_ = 0;
      if (data[end] == '\r') {
        ++line_;
        after_cr_ = true;
      } else {
        if (!after_cr_) ++line_;
        after_cr_ = false;
      }
    }
    data += piece;
    size -= piece;
  }
}

// libcsv's callbacks: C frames, which no exception may cross.
void TableScanner::on_field(void* text, std::size_t size, void* data) {
  auto& scanner = *static_cast<TableScanner*>(data);
  if (scanner.failure_) return;
  try {
    scanner.csv_field(std::string_view(static_cast<const char*>(text), size));
  } catch (...) {
    scanner.failure_ = std::current_exception();
  }
}

void TableScanner::on_row(int /*terminator*/, void* data) {
  auto& scanner = *static_cast<TableScanner*>(data);
  if (scanner.failure_) return;
  try {
    scanner.csv_row();
  } catch (...) {
    scanner.failure_ = std::current_exception();
  }
}

void TableScanner::csv_field(std::string_view raw) {
  // The end of a field libcsv passed over (pass_over_long_field): its quote
  // was closed.
  if (long_field_line_ != 0) fail(long_field_line_, kLongField);
  if (raw.size() > kMaxFieldBytes) fail(line_of(raw), kLongField);
  CsvRow& row = *csv_row_;
  const std::int64_t line = line_of(raw);
  if (row.found == 0) csv_row_line_ = line;
  const std::size_t index = row.found++;
  const std::string_view cell = trim_blanks(raw);
  row.any_text = row.any_text || !cell.empty();
  if (in_header_) {
    if (index == kMaxColumns) fail(csv_row_line_, "more than 65536 columns");
    if (row.bytes.size() + cell.size() > kMaxLineBytes) {
      fail(csv_row_line_, "a header longer than 16 MiB");
    }
  } else if (index >= rows_layout_.columns) {
    if (row.species_empty && row.any_text) fail(csv_row_line_, no_species_fault(rows_layout_));
    return;
  } else {
    if (row.bytes.size() + cell.size() > kMaxLineBytes) {
      fail(csv_row_line_, "a row longer than 16 MiB");
    }
    if (index == rows_layout_.species) row.species_empty = cell.empty();
    if (row.species_empty && row.any_text) fail(csv_row_line_, no_species_fault(rows_layout_));
  }
  row.bytes.append(cell);
  row.ends.push_back(row.bytes.size());
  row.lines.push_back(line);
}

// The row libcsv has ended: the header, or a data row to judge.
void TableScanner::csv_row() {
  CsvRow& row = *csv_row_;
  const std::size_t kept = row.ends.size();
  std::vector<std::string_view> cells(kept);
  for (std::size_t i = 0; i < kept; ++i) cells[i] = row.cell(i);
  if (in_header_) {
    if (!row.any_text) {  // an empty row above the header, as spreadsheets export it
      row.clear();
      return;
    }
    if (row.found < 2) {
      fail(csv_row_line_, "no character: the header names the species column only");
    }
    in_header_ = false;
    header_line_ = csv_row_line_;
    rows_layout_.columns = row.found;
    sink_->header(std::vector<std::string>(cells.begin(), cells.end()), header_line_, rows_layout_);
    row.clear();
    return;
  }
  const bool species_empty = rows_layout_.species < kept && cells[rows_layout_.species].empty();
  std::string fault;
  const RowKind kind = judge_row(row.found, row.any_text, species_empty, rows_layout_, fault);
  if (kind == RowKind::fault) fail(csv_row_line_, fault);
  if (kind == RowKind::keep) {
    csv_batch_.clear();
    add_row(cells.data(), row.lines.data(), csv_row_line_, rows_layout_, csv_batch_);
    deliver(csv_batch_, 0);  // its lines are the file's already
    sink_->fill_columns(nullptr);
  }
  row.clear();
}

void TableScanner::parse(const char* data, std::size_t size) {
  for (;;) {
    const std::size_t parsed = csv_parse(parser_.get(), data, size, on_field, on_row, this);
    if (failure_) std::rethrow_exception(failure_);
    if (parsed == size && csv_error(parser_.get()) == CSV_SUCCESS) return;
    if (!pass_over_long_field()) parser_failure();
    data += parsed;
    size -= parsed;
  }
}

// libcsv's buffer is full inside a quoted field: the field is over 1 MiB,
// but whether its quote is closed shows only where the field ends, or at
// the end of the file. libcsv goes on over the rest of the field, its
// buffer emptied each time it is full, down to what it takes back at the
// field's end: a closing quote and the blanks after it (`spaces`; none
// inside the quotes).
bool TableScanner::pass_over_long_field() {
  csv_parser& parser = *parser_;
  if (csv_error(&parser) != CSV_ENOMEM || parser.quoted == 0 ||
      csv_get_buffer_size(&parser) + kGrowthStep <= kFieldBuffer) {
    return false;
  }
  if (long_field_line_ == 0) {
    long_field_line_ = line_of(
        std::string_view(reinterpret_cast<const char*>(parser.entry_buf), parser.entry_pos));
  }
  // A megabyte of blanks after the closing quote: the quote is closed.
  if (parser.spaces + 1 >= parser.entry_pos) fail(long_field_line_, kLongField);
  parser.entry_pos = parser.spaces + 1;
  parser.status = CSV_SUCCESS;
  return true;
}

void TableScanner::fail_after_long_field(std::int64_t line, const std::string& what) const {
  fail(long_field_line_ != 0 ? long_field_line_ : line, long_field_line_ != 0 ? kLongField : what);
}

void TableScanner::parser_failure() {
  if (csv_error(parser_.get()) == CSV_EPARSE) {
    fail_after_long_field(
        line_,
        "a misplaced quote: a field that holds quotes must be quoted whole, its quotes doubled");
  }
  if (csv_get_buffer_size(parser_.get()) + kGrowthStep <= kFieldBuffer) throw std::bad_alloc();
  const std::string_view field(reinterpret_cast<const char*>(parser_->entry_buf),
                               parser_->entry_pos);
  fail(line_of(field), kLongField);  // not in quotes (pass_over_long_field)
}

void TableScanner::finish() {
  if (csv_fini(parser_.get(), on_field, on_row, this) != 0) {
    if (long_field_line_ != 0) fail(long_field_line_, kLongFieldOpen);
    const std::string_view field(reinterpret_cast<const char*>(parser_->entry_buf),
                                 parser_->entry_pos);
    fail(line_of(field), "a quoted field is not closed");
  }
  if (failure_) std::rethrow_exception(failure_);
  if (bytes_ == 0) fail(1, "the file is empty");
  if (in_header_) fail(1, "no header: the file holds only blank lines");
  if (rows_ == 0) fail(header_line_, "a header and no rows below it");
}

void TableScanner::fail(std::int64_t line, const std::string& what) const {
  throw DataFileError(line, what);
}

}  // namespace taxweight::datafile::table
