// Where the writers put their bytes: handed on as they are made, so that no
// output is ever held whole in memory (the lists of differing pairs run to
// gigabytes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace taxweight::datafile {

// A destination of bytes. A sink that cannot take them throws; the writer
// then stops there.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// The bytes in memory: for the tests, and for a run that keeps its outputs.
class StringSink final : public OutputSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// A writer's buffer in front of its sink: the pieces of a table appended as
// to a string, handed on in blocks of about kBlock bytes. The writer calls
// flush() once it is done; what is still held when it stops early (a
// throwing sink) is dropped.
class SinkBuffer {
 public:
  static constexpr std::size_t kBlock = 64 * 1024;

  explicit SinkBuffer(OutputSink& sink) : sink_(sink) { held_.reserve(2 * kBlock); }
  SinkBuffer(const SinkBuffer&) = delete;
  SinkBuffer& operator=(const SinkBuffer&) = delete;

  SinkBuffer& operator+=(std::string_view bytes) {
    held_.append(bytes);
    if (held_.size() >= kBlock) flush();
    return *this;
  }
  SinkBuffer& operator+=(char byte) {
    held_ += byte;
    if (held_.size() >= kBlock) flush();
    return *this;
  }
  void flush() {
    if (held_.empty()) return;
    sink_.write(held_);
    held_.clear();
  }

 private:
  OutputSink& sink_;
  std::string held_;
};

}  // namespace taxweight::datafile
