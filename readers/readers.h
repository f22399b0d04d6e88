// The readers of data files, one row each: the one place that tells from a
// file's head which reader takes it, and which options of the command line
// each reader takes.
#pragma once

#include <span>
#include <string_view>

#include "pool/worker_pool.h"
#include "readers/table/table_options.h"
#include "study/byte_source.h"
#include "study/study.h"

namespace taxweight::datafile {

struct Reader {
  std::string_view name;  // as messages name the file: "NEXUS matrix"
  // Whether the reader takes a file that opens with `head`; the last row
  // takes every file.
  bool (*claims)(std::string_view head);
  // On the threads of `pool` where the reader can share its work.
  Study (*read)(DataInput& input, const TableOptions& options, WorkerPool& pool);
  // The options of the command line that change how this reader reads.
  std::span<const std::string_view> options;

  bool takes(std::string_view option) const;
};

// Every reader, in the order they are asked.
std::span<const Reader> readers();

// The reader of the file on `input`, from the head of the file (peeked,
// not consumed). Throws DataFileError when the head cannot be read.
const Reader& choose_reader(DataInput& input);

// The options that some reader takes, each once, in the order of the rows.
std::span<const std::string_view> reader_options();

}  // namespace taxweight::datafile
