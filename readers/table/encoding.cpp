// The check of UTF-8 a block at a time, and the conversion by iconv.
// Tested in tests/readers/table_options_test.cpp.
#include "readers/table/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "study/data_file_error.h"
#include "study/file_head.h"
#include "text/utf8.h"

namespace taxweight::datafile::table {

namespace {

constexpr std::size_t kHeadBytes = std::size_t{64} << 10;  // looked at before converting
constexpr std::size_t kInBytes = std::size_t{64} << 10;    // read at a time to convert
constexpr std::size_t kLeastOut = 16;  // room for a character of UTF-8, and its shift back
constexpr std::size_t kChunk = 16;     // bytes tested for ASCII at once

iconv_t handle(void* converter) { return static_cast<iconv_t>(converter); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The name without case, '-' and '_': "UTF-16le" and "utf16LE" are one.
std::string folded(std::string_view name) {
  std::string key;
  for (const char c : name) {
    if (c != '-' && c != '_') key += lower(c);
  }
  return key;
}

bool is_utf8(std::string_view name) { return name.empty() || folded(name) == "utf8"; }
bool is_unicode(std::string_view name) {
  const std::string key = folded(name);
  return key.starts_with("utf") || key.starts_with("ucs");
}

// Whether 16 bytes are all ASCII.
bool ascii_chunk(const char* p) {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  return ((a | b) & 0x8080808080808080u) == 0;
}

// Whether text[at, size) is the start of a well-formed sequence that the
// end of the block cut short.
bool cut_sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t length = lead >= 0xC2 && lead < 0xE0   ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                                                           : 0;
  if (length == 0 || text.size() - at >= length) return false;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if ((byte(i) & 0xC0) != 0x80) return false;
  }
  if (text.size() - at < 2) return true;
  const unsigned char second = byte(at + 1);
  return !((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
           (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90));
}

// Where the well-formed UTF-8 of `text` ends: at its first byte that is not
// part of it (`bad`), or else before a sequence cut short at its end.
struct Utf8Scan {
  std::size_t end = 0;
  bool bad = false;
};
Utf8Scan scan_utf8(std::string_view text) {
  const std::size_t size = text.size();
  std::size_t at = 0;
  while (at < size) {
    while (size - at >= kChunk && ascii_chunk(text.data() + at)) at += kChunk;
    if (at == size) break;
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = text::utf8_length(text, at);
    if (length == 0) return {at, !cut_sequence(text, at)};
    at += length;
  }
  return {size, false};
}

// Whether the head holds UTF-8 beyond ASCII and nothing else: a table
// already in UTF-8, which another encoding would read wrong.
bool utf8_beyond_ascii(std::string_view head) {
  const Utf8Scan scan = scan_utf8(head);
  if (scan.bad) return false;
  return std::any_of(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(scan.end),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// 16 bytes as one vector, for the compilers' vector extensions.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

Bytes16 load16(const char* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The line ends of `text`, each LF, CR LF and lone CR once: LFs and CRs less
// the CRs followed by an LF, counted 16 bytes at a time in bytes that a
// chunk of at most 255 steps cannot overflow.
std::int64_t line_ends(const char* text, std::size_t size) {
  const Bytes16 lf = Bytes16{} + static_cast<unsigned char>('\n');
  const Bytes16 cr = Bytes16{} + static_cast<unsigned char>('\r');
  std::int64_t count = 0;
  std::size_t at = 0;
  while (size - at > kChunk) {  // a byte beyond the 16, for the LF after a CR
    Bytes16 lfs = {};
    Bytes16 crs = {};
    Bytes16 pairs = {};
    for (int step = 0; step < 255 && size - at > kChunk; ++step, at += kChunk) {
      const Bytes16 bytes = load16(text + at);
      const Bytes16 next = load16(text + at + 1);
      const Bytes16 is_cr = reinterpret_cast<Bytes16>(bytes == cr);
      lfs -= reinterpret_cast<Bytes16>(bytes == lf);
      crs -= is_cr;
      pairs -= is_cr & reinterpret_cast<Bytes16>(next == lf);
    }
    for (std::size_t i = 0; i < kChunk; ++i) count += lfs[i] + crs[i] - pairs[i];
  }
  for (; at < size; ++at) {
    count += text[at] == '\n' || (text[at] == '\r' && (at + 1 == size || text[at + 1] != '\n'));
  }
  return count;
}

std::string hex(unsigned char byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

}  // namespace

Utf8Source::Utf8Source(DataInput& input, std::string encoding)
    : input_(input), encoding_(std::move(encoding)) {
  const std::string_view head = input_.peek(kHeadBytes);
  const FileHead sniffed = sniff_head(head);
  if (sniffed.utf16) {
    if (!is_utf8(encoding_) && !folded(encoding_).starts_with("utf16")) {
      throw DataFileError(1, "the file is UTF-16 text, as its byte-order mark says, not " +
                                 encoding_ + ": give no --encoding");
    }
    inferred_ = is_utf8(encoding_);
    encoding_ = "UTF-16";
    open_converter(encoding_);  // the mark tells the byte order
    return;
  }
  if (is_utf8(encoding_)) {
    encoding_.clear();
    return;
  }
  open_converter(encoding_);
  std::string contradiction;
  if (sniffed.byte_order_mark) {
    contradiction = "the file opens with the byte-order mark of UTF-8, not " + encoding_;
  } else if (!is_unicode(encoding_) && utf8_beyond_ascii(head)) {
    contradiction =
        "the table is UTF-8 already, not " + encoding_ + ", as far as its first 64 KiB show";
  }
  if (!contradiction.empty()) {
    iconv_close(handle(converter_));
    throw DataFileError(sniffed.byte_order_mark ? 1 : 0, contradiction + ": give no --encoding");
  }
}

Utf8Source::~Utf8Source() {
  if (converter_ != nullptr) iconv_close(handle(converter_));
}

void Utf8Source::open_converter(const std::string& from) {
  const iconv_t converter = iconv_open("UTF-8", from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    const std::string what =
        inferred_ ? "the file is " + from + " text, but " : "--encoding " + from + ": ";
    throw DataFileError(0, what +
                               "iconv has no converter from it to UTF-8 on this system "
                               "(iconv -l lists those it has; a statically linked taxweight "
                               "needs glibc's gconv modules of its own version)");
  }
  converter_ = converter;
  in_.resize(kInBytes);
}

std::size_t Utf8Source::read(char* buffer, std::size_t capacity) {
  if (capacity == 0) return 0;
  if (pending_at_ == pending_.size() && capacity < kLeastOut) {
    pending_.resize(4 * kLeastOut);
    pending_.resize(produce(pending_.data(), pending_.size()));
    pending_at_ = 0;
  }
  if (pending_at_ < pending_.size()) {
    const std::size_t n = std::min(capacity, pending_.size() - pending_at_);
    std::memcpy(buffer, pending_.data() + pending_at_, n);
    pending_at_ += n;
    return n;
  }
  return produce(buffer, capacity);
}

std::uint64_t Utf8Source::size_hint() const {
  return converter_ == nullptr ? input_.size_hint() : 0;
}

bool Utf8Source::rewind() {
  if (!input_.rewind()) return false;
  reset();
  return true;
}

void Utf8Source::reset() {
  line_ends_ = 0;
  after_cr_ = false;
  carry_.clear();
  in_at_ = in_end_ = 0;
  ended_ = false;
  pending_.clear();
  pending_at_ = 0;
  if (converter_ != nullptr) iconv(handle(converter_), nullptr, nullptr, nullptr, nullptr);
}

std::size_t Utf8Source::produce(char* out, std::size_t capacity) {
  const std::size_t n = converter_ != nullptr ? converted(out, capacity) : checked(out, capacity);
  count_lines(out, n);
  return n;
}

// The input's bytes in place, up to the end of the last whole sequence; the
// start of one cut short waits for the next block.
std::size_t Utf8Source::checked(char* out, std::size_t capacity) {
  std::size_t filled = carry_.size();
  std::memcpy(out, carry_.data(), filled);
  carry_.clear();
  for (;;) {
    const std::size_t got = input_.read(out + filled, capacity - filled);
    if (got == 0) {
      if (filled > 0) cut_short(out, 0);
      return 0;
    }
    filled += got;
    const Utf8Scan scan = scan_utf8(std::string_view(out, filled));
    if (scan.bad) bad_byte(out, scan.end, static_cast<unsigned char>(out[scan.end]));
    if (scan.end > 0) {
      carry_.assign(out + scan.end, filled - scan.end);
      return scan.end;
    }
  }
}

// The input converted into `out` by iconv, as much as fits.
std::size_t Utf8Source::converted(char* out, std::size_t capacity) {
  char* to = out;
  std::size_t room = capacity;
  for (;;) {
    if (in_at_ == in_end_ && !ended_) {
      in_at_ = in_end_ = 0;
      const std::size_t got = input_.read(in_.data(), in_.size());
      in_end_ = got;
      ended_ = got == 0;
    }
    if (in_at_ == in_end_ && ended_) {
      iconv(handle(converter_), nullptr, nullptr, &to, &room);  // the shift state back to its start
      return static_cast<std::size_t>(to - out);
    }
    char* from = in_.data() + in_at_;
    std::size_t left = in_end_ - in_at_;
    const std::size_t done = iconv(handle(converter_), &from, &left, &to, &room);
    in_at_ = static_cast<std::size_t>(from - in_.data());
    const auto produced = static_cast<std::size_t>(to - out);
    if (done != static_cast<std::size_t>(-1)) {
      if (produced > 0) return produced;
      continue;
    }
    if (errno == E2BIG) return produced;
    if (errno == EILSEQ) bad_byte(out, produced, static_cast<unsigned char>(in_[in_at_]));
    if (errno != EINVAL) {
      throw DataFileError(
          0, std::string("cannot convert from ") + encoding_ + ": " + std::strerror(errno));
    }
    // A character the block cut short: its bytes to the front, the rest after.
    std::memmove(in_.data(), in_.data() + in_at_, in_end_ - in_at_);
    in_end_ -= in_at_;
    in_at_ = 0;
    const std::size_t got = input_.read(in_.data() + in_end_, in_.size() - in_end_);
    if (got == 0) cut_short(out, produced);
    in_end_ += got;
  }
}

void Utf8Source::count_lines(const char* text, std::size_t size) {
  if (size == 0) return;
  line_ends_ += line_ends(text, size) - (after_cr_ && text[0] == '\n' ? 1 : 0);
  after_cr_ = text[size - 1] == '\r';
}

// The line of `text[at]`, `text` the bytes about to be handed out.
void Utf8Source::bad_byte(const char* text, std::size_t at, unsigned char byte) {
  count_lines(text, at);
  const std::int64_t line = line_ends_ + 1;
  if (encoding_.empty()) {
    throw DataFileError(line, "byte " + hex(byte) +
                                  " is not UTF-8: save the table as \"CSV UTF-8\", or give "
                                  "--encoding windows-1252");
  }
  throw DataFileError(line, "byte " + hex(byte) + " is no character of " + encoding_);
}

void Utf8Source::cut_short(const char* text, std::size_t at) {
  count_lines(text, at);
  throw DataFileError(line_ends_ + 1, "the file ends within a character of " +
                                          (encoding_.empty() ? std::string("UTF-8") : encoding_));
}

}  // namespace taxweight::datafile::table
