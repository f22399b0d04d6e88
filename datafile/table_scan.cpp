// libcsv driven block by block, one line of the file at a time, so that
// every callback knows its line.
#include "datafile/table_scan.h"

#include <csv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "datafile/data_file_error.h"
#include "datafile/file_head.h"
#include "datafile/table_cells.h"

namespace taxweight::datafile::table {

namespace {

// libcsv grows a field's buffer through this; refusing beyond the limit
// makes it stop with an error instead of buffering a gigabyte line.
// One growth step beyond the limit, so that a field of exactly the limit
// still fits.
constexpr std::size_t kGrowthStep = 1024;
constexpr std::size_t kFieldBuffer = kMaxFieldBytes + kGrowthStep;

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

}  // namespace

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

TableScanner::TableScanner(DataInput& input, Layout layout, std::size_t block_bytes)
    : input_(input),
      layout_(layout),
      block_bytes_(std::max<std::size_t>(block_bytes, 1)),
      parser_(std::make_unique<csv_parser>()) {
  if (csv_init(parser_.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
  csv_set_delim(parser_.get(), static_cast<unsigned char>(layout_.delimiter));
  if (layout_.delimiter == '\t') csv_set_space_func(parser_.get(), is_space);
  csv_set_realloc_func(parser_.get(), limited_realloc);
  csv_set_blk_size(parser_.get(), kGrowthStep);
}

TableScanner::~TableScanner() { csv_free(parser_.get()); }

void TableScanner::run(FieldCallback field_callback, RowCallback row_callback, void* rows) {
  on_field_ = field_callback;
  on_row_ = row_callback;
  reading_ = {this, rows};
  std::vector<char> block(block_bytes_);
  std::size_t mark = layout_.byte_order_mark ? kByteOrderMark.size() : 0;  // still to skip
  for (;;) {
    std::size_t got = input_.read(block.data(), block.size());
    if (got == 0) break;
    const std::size_t skipped = std::min(mark, got);
    mark -= skipped;
    got -= skipped;
    bytes_ += got;
    feed(block.data() + skipped, got);
  }
  finish();
}

std::int64_t TableScanner::line_of(std::string_view field) const {
  return line_ - line_ends(field);
}

// Hands libcsv the block line by line: the callbacks of one piece all
// belong to the line `line_`.
void TableScanner::feed(const char* data, std::size_t size) {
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
    if (line_bytes_ > kMaxLineBytes) fail(line_, "a line longer than 16 MiB");
    if (const void* nul = std::memchr(data, '\0', piece); nul != nullptr) {
      parse(data, static_cast<std::size_t>(static_cast<const char*>(nul) -
                                           data));  // its faults come first
      fail(line_, "the file is not text: it holds a NUL byte");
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

void TableScanner::parse(const char* data, std::size_t size) {
  const std::size_t parsed = csv_parse(parser_.get(), data, size, on_field_, on_row_, &reading_);
  if (failure_) std::rethrow_exception(failure_);
  if (parsed != size || csv_error(parser_.get()) != CSV_SUCCESS) parser_failure();
}

void TableScanner::parser_failure() {
  if (csv_error(parser_.get()) == CSV_EPARSE) {
    fail(line_,
         "a misplaced quote: a field that holds quotes must be quoted whole, its quotes doubled");
  }
  if (csv_get_buffer_size(parser_.get()) + kGrowthStep <= kFieldBuffer) throw std::bad_alloc();
  const std::string_view field(reinterpret_cast<const char*>(parser_->entry_buf),
                               parser_->entry_pos);
  fail(line_of(field), parser_->quoted != 0 ? "a field longer than 1 MiB (is a quote left open?)"
                                            : "a field longer than 1 MiB");
}

void TableScanner::finish() {
  if (csv_fini(parser_.get(), on_field_, on_row_, &reading_) != 0) {
    const std::string_view field(reinterpret_cast<const char*>(parser_->entry_buf),
                                 parser_->entry_pos);
    fail(line_of(field), "a quoted field is not closed");
  }
  if (failure_) std::rethrow_exception(failure_);
  if (bytes_ == 0) fail(1, "the file is empty");
  if (in_header_) fail(1, "no header: the file holds only blank lines");
  if (rows_ == 0) fail(header_line_, "a header and no rows below it");
}

TableScanner::Role TableScanner::rare_field(std::string_view cell, std::size_t index) {
  if (in_header_) {
    if (index == kMaxColumns) fail(row_line_, "more than 65536 columns");
    header_bytes_ += cell.size();
    if (header_bytes_ > kMaxLineBytes) fail(row_line_, "a header longer than 16 MiB");
    names_.emplace_back(cell);
    return Role::none;
  }
  if (index == 0) {
    no_species_ = cell.empty();
    return no_species_ ? Role::none : Role::species;
  }
  if (no_species_ && !cell.empty())
    fail(row_line_, "a row without a species name: its first cell is empty");
  return Role::none;  // beyond the header's columns: counted, and told at the row's end
}

// The row's role: the header, a data row (as Role::character), or none.
TableScanner::Role TableScanner::row() {
  const std::size_t found = field_index_;
  field_index_ = 0;
  if (in_header_) {
    if (found < 2) fail(row_line_, "no character: the header names the species column only");
    in_header_ = false;
    columns_ = found;
    header_line_ = row_line_;
    return Role::header;
  }
  if (no_species_) {  // every cell empty: a blank row
    no_species_ = false;
    return Role::none;
  }
  if (found != columns_) {
    fail(row_line_, std::to_string(found) + (found == 1 ? " field" : " fields") +
                        " where the header has " + std::to_string(columns_));
  }
  if (rows_ == kMaxRows) fail(row_line_, "more than 2147483647 rows");
  ++rows_;
  return Role::character;
}

void TableScanner::fail(std::int64_t line, const std::string& what) const {
  throw DataFileError(line, what);
}

}  // namespace taxweight::datafile::table
