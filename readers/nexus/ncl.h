// The reader's use of NCL's tokenizer on bytes in memory, for the files that
// include NCL's headers (nexus_*.cpp).
// Tested in tests/readers/nexus_reader_test.cpp.
#pragma once

#include <ncl.h>

#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

#include "readers/nexus/nexus_text.h"
#include "study/data_file_error.h"

namespace taxweight::datafile {

// The caller's bytes as a stream buffer, so that NCL reads them in place
// rather than from a copy.
class ViewBuffer final : public std::streambuf {
 public:
  explicit ViewBuffer(std::string_view bytes) {
    char* first = const_cast<char*>(bytes.data());  // only ever read: the get area
    setg(first, first, first + bytes.size());
  }

 protected:
  // Where NCL's tokenizer is (tellg), for the survey's look at the text.
  pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode) override {
    if (way != std::ios_base::cur || offset != 0) return pos_type(off_type(-1));
    return pos_type(gptr() - eback());
  }
};

// Runs `step` on NCL's tokenizer over `text`. NCL's exceptions become a
// DataFileError at NCL's line or, where NCL gives none, at the line its
// tokenizer had reached.
template <typename Step>
void with_token(std::string_view text, Step step) {
  ViewBuffer bytes(text);
  std::istream stream(&bytes);
  NxsToken token(stream);
  try {
    step(token);
  } catch (const NxsException& error) {
    const long line = error.line > 0 ? error.line : token.GetFileLine();
    throw DataFileError(line > 0 ? line : 0,
                        "the NEXUS file cannot be read: " + ncl_message(error.msg));
  }
}

}  // namespace taxweight::datafile
