// The table of readers.
// Tested in tests/readers/readers_test.cpp.
#include "readers/readers.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "readers/nexus/nexus_reader.h"
#include "readers/table/table_reader.h"
#include "study/data_file_error.h"
#include "study/file_head.h"

namespace taxweight::datafile {

namespace {

// As much of the head as any reader needs to tell its files.
constexpr std::size_t kHeadBytes = 4096;

std::string read_all(DataInput& input) {
  std::string content;
  char block[65536];
  // A read of zero bytes ends the loop; a short read appends just the bytes it got.
  for (std::size_t got; (got = input.read(block, sizeof block)) > 0;) content.append(block, got);
  return content;
}

// The NEXUS reader takes the whole text at once, so the input is drained into memory first; the
// table options and the pool go unused.
Study read_nexus_input(DataInput& input, const TableOptions&, WorkerPool&) {
  return read_nexus(read_all(input));
}

// A spreadsheet's own file is no table as text: it is named, with the way
// to save it as one.
constexpr std::string_view kZip = "PK\x03\x04";
constexpr std::string_view kCompoundFile = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// An OpenDocument archive begins with an uncompressed entry named "mimetype", so in the raw bytes
// the entry's name runs straight into its content.
constexpr std::string_view kOpenDocument = "mimetypeapplication/vnd.oasis.opendocument.spreadsheet";

bool is_workbook(std::string_view head) {
  return head.starts_with(kZip) || head.starts_with(kCompoundFile);
}

// Fits the signature of Reader::read but returns no Study: every path ends in the throw.
Study refuse_workbook(DataInput& input, const TableOptions&, WorkerPool&) {
  const std::string_view head = input.peek(kHeadBytes);
  std::string what;
  if (head.starts_with(kCompoundFile)) {
    what = "an Excel workbook of the old format (.xls)";
  } else if (head.find(kOpenDocument) != std::string_view::npos) {
    what = "an OpenDocument spreadsheet (.ods)";
  } else {
    what = "an Excel workbook (.xlsx) or another ZIP archive";
  }
  throw DataFileError(0, "the file is " + what +
                             ", not a table as text: save the sheet from the spreadsheet as "
                             "\"CSV UTF-8\" and weigh that file");
}

constexpr std::array<std::string_view, 7> kTableOptions = {
    "--continuous", "--discrete", "--species", "--skip", "--only", "--missing", "--encoding"};

// The first row to claim a head wins, so order matters: the specimen table claims everything and
// must stay last, with new rows above it.
const std::array<Reader, 3> kReaders = {{
    {"NEXUS matrix",
     [](std::string_view head) { return sniff_head(head).nexus; },
     read_nexus_input,
     {}},
    {"spreadsheet workbook", is_workbook, refuse_workbook, kTableOptions},
    {"specimen table", [](std::string_view) { return true; },
     [](DataInput& input, const TableOptions& options, WorkerPool& pool) {
       return read_table(input, options, pool);
     },
     kTableOptions},
}};

}  // namespace

// Compares the whole spelling, dashes included: "--skip" matches, "skip" and "--skip=2" do not.
bool Reader::takes(std::string_view option) const {
  return std::find(options.begin(), options.end(), option) != options.end();
}

std::span<const Reader> readers() { return kReaders; }

const Reader& choose_reader(DataInput& input) {
  const std::string_view head = input.peek(kHeadBytes);
  for (const Reader& reader : kReaders) {
    if (reader.claims(head)) return reader;
  }
  // Not reached while the last row claims every head; it names the same row as the fallback.
  return kReaders.back();
}

// Built on the first call and unchanged afterwards, so the span stays valid.
std::span<const std::string_view> reader_options() {
  static const std::vector<std::string_view> all = [] {
    std::vector<std::string_view> options;
    for (const Reader& reader : kReaders) {
      for (const std::string_view option : reader.options) {
        // The workbook and table rows share kTableOptions: the first adds seven options, the
        // second none, and the result holds seven.
        if (std::find(options.begin(), options.end(), option) == options.end()) {
          options.push_back(option);
        }
      }
    }
    return options;
  }();
  return all;
}

}  // namespace taxweight::datafile
