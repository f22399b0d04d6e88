// Fuzzes `taxweight weigh` on arbitrary bytes as its data file: the format
// told from the bytes, either reader, the weighing and every export.
//
// The first byte chooses the output format and options; the rest is the
// file. Properties: the run ends with status 0, 1 or 2; with 2 nothing is
// written on standard output and one line on standard error, "taxweight: "
// and the reason; with 0 or 1 the table is written and standard error holds
// no more than warnings.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "datafile/weigh_command.h"
#include "tests/support/test_streams.h"

namespace {

using namespace taxweight;

void check(bool property) {
  if (!property) std::abort();
}

// The bytes as a file of their own, named by its descriptor.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : fd_(::memfd_create("taxweight-fuzz", 0)) {
    check(fd_ >= 0);
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      check(put > 0);
      done += static_cast<std::size_t>(put);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { ::close(fd_); }
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choice = data[0];
  const MemoryFile file(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  datafile::WeighRequest request;
  request.file = file.path();
  request.format = static_cast<datafile::OutputFormat>(choice % 4);
  request.pairs = (choice & 4) != 0;
  request.order = (choice & 8) != 0 ? datafile::RowOrder::weight : datafile::RowOrder::file;
  if ((choice & 0x30) == 0x10) request.kind = datafile::CharacterKind::discrete;
  if ((choice & 0x30) == 0x20) request.kind = datafile::CharacterKind::continuous;
  if ((choice & 0x40) != 0) request.plot_path = "/dev/null";
  if ((choice & 0x80) != 0) request.weighing.fixed_q = 4.0f;

  test_support::StringSink out, err;
  const int status = datafile::run_weigh(request, out, err);
  check(status >= 0 && status <= 2);
  if (status == 2) {
    check(out.bytes.empty());
    check(err.bytes.starts_with("taxweight: "));
    check(err.bytes.find('\n') == err.bytes.size() - 1);
  } else {
    check(!out.bytes.empty());
    check(err.bytes.empty() || err.bytes.starts_with("taxweight: warning: "));
  }
  return 0;
}
