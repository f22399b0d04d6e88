// A table's bytes as UTF-8, the one encoding the reader reads: checked as
// they stream in, or converted from the encoding a spreadsheet saved them
// in (--encoding), through glibc's iconv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "study/byte_source.h"

namespace taxweight::datafile::table {

// The bytes of `input` as UTF-8, for the reader to read as they come.
//
// Without an encoding (empty, or "UTF-8"), the input's bytes as they are,
// each checked: the first that is not part of well-formed UTF-8 (a byte of
// Windows-1252 or Latin-1, a sequence cut short, an overlong form, a
// surrogate) throws DataFileError on its line, naming the byte and the
// mends. A table that opens with the byte-order mark of UTF-16 is read as
// UTF-16: the mark names its encoding and its byte order.
//
// With an encoding that iconv knows ("windows-1252", "latin1", "ISO-8859-15",
// "macintosh", "UTF-16LE", ... as `iconv -l` lists them, in any case), the
// bytes converted to UTF-8; a byte that is no character of that encoding, or
// a character cut short at the end of the file, throws DataFileError on its
// line. So as not to read a table wrong, a table that opens with a
// byte-order mark of another encoding than the one given is refused, and so
// is one whose first 64 KiB hold UTF-8 and no byte that is not part of it,
// when a single-byte encoding was given.
//
// Lines are counted as the scanner counts them: at every LF, CR LF or lone
// CR. The cost of the check on an ASCII table is a pass of a few word-wide
// operations a block.
//
// In a statically linked taxweight, iconv loads its converters (glibc's
// gconv modules, /usr/lib/x86_64-linux-gnu/gconv on Debian) at run time, as
// the dynamically linked one does: they must come from the glibc version the
// program was linked with. Where they are missing or of another version,
// iconv_open fails and the encoding is refused with a message that says so;
// the check of UTF-8 needs no converter.
class Utf8Source final : public ByteSource {
 public:
  // Throws DataFileError when iconv cannot convert from `encoding`, or the
  // head of the input contradicts it.
  Utf8Source(DataInput& input, std::string encoding);
  ~Utf8Source() override;
  Utf8Source(const Utf8Source&) = delete;
  Utf8Source& operator=(const Utf8Source&) = delete;

  std::size_t read(char* buffer, std::size_t capacity) override;
  bool rewind() override;
  // The input's, when its bytes are handed out as they are; 0 when they
  // are converted.
  std::uint64_t size_hint() const override;

 private:
  std::size_t produce(char* out, std::size_t capacity);
  std::size_t checked(char* out, std::size_t capacity);
  std::size_t converted(char* out, std::size_t capacity);
  void count_lines(const char* text, std::size_t size);
  [[noreturn]] void bad_byte(const char* text, std::size_t at, unsigned char byte);
  [[noreturn]] void cut_short(const char* text, std::size_t at);
  void open_converter(const std::string& from);
  void reset();

  DataInput& input_;
  std::string encoding_;        // as given; empty: UTF-8, checked
  bool inferred_ = false;       // UTF-16, told by the byte-order mark alone
  void* converter_ = nullptr;   // an iconv_t, when converting
  std::int64_t line_ends_ = 0;  // in the bytes handed out
  bool after_cr_ = false;       // the last byte handed out was a CR
  std::string carry_;           // the start of a UTF-8 sequence a block cut short
  std::vector<char> in_;        // bytes read, not yet converted
  std::size_t in_at_ = 0;
  std::size_t in_end_ = 0;
  bool ended_ = false;   // the input has no more bytes
  std::string pending_;  // produced for a reader that asked for fewer bytes
  std::size_t pending_at_ = 0;
};

}  // namespace taxweight::datafile::table
