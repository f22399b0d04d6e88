// The compact stores of the table reader: texts numbered in order of first
// appearance, and append-only arrays that grow in bounded steps.
// Tested in tests/readers/table_reader_test.cpp.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "readers/table/keyed_hash.h"

namespace taxweight::datafile::table {

// A hash index of texts held elsewhere, by their ids (0, 1, 2, ...): the
// caller keeps the texts and tells the index how to find one by id. Each
// entry costs 8 bytes a slot, at most half the slots full. The hash is keyed
// per run (keyed_hash), so no choice of texts can make them collide on
// purpose; its low 32 bits place the slot and are kept there.
class TextIndex {
 public:
  // The id of `text`; when it is new, `fresh` is recorded for it and
  // returned (the caller stores the text as id `fresh`).
  template <typename TextOf>
  std::int32_t find_or_add(std::string_view text, std::int32_t fresh, const TextOf& text_of) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    const auto hash = static_cast<std::uint32_t>(keyed_hash(text));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.id < 0) {
        slot = {hash, fresh};
        ++count_;
        return fresh;
      }
      if (slot.hash == hash && text_of(slot.id) == text) return slot.id;
    }
  }

  void release() {
    std::vector<Slot>().swap(slots_);
    count_ = 0;
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t id = -1;  // -1: empty
  };

  void grow() {
    std::vector<Slot> old(slots_.size() < 16 ? 16 : 2 * slots_.size());
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.id < 0) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].id >= 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// The distinct texts of a column, numbered in order of first appearance,
// stored end to end.
class TextDictionary {
 public:
  std::int32_t intern(std::string_view text) {
    const auto fresh = static_cast<std::int32_t>(ends_.size());
    const std::int32_t id =
        index_.find_or_add(text, fresh, [this](std::int32_t i) { return this->text(i); });
    if (id == fresh) {
      bytes_.append(text);
      ends_.push_back(bytes_.size());
    }
    return id;
  }
  std::string_view text(std::int32_t id) const {
    const auto i = static_cast<std::size_t>(id);
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  std::size_t size() const { return ends_.size(); }
  void release() {
    std::string().swap(bytes_);
    std::vector<std::size_t>().swap(ends_);
    index_.release();
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;  // the end of text i in bytes_
  TextIndex index_;
};

// An append-only array: a first chunk that grows as a vector does, then
// chunks of 2^14 elements mapped from the system directly, so that a short
// column costs little, a long one at most a chunk beyond its size, no append
// copies more than a chunk, and a column's memory goes back to the system as
// soon as it is released, whatever the allocator keeps for itself. An append
// is a store and a comparison while the chunk has room.
template <typename T>
class ChunkedArray {
 public:
  static constexpr std::size_t kChunkBits = 14;
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;

  ChunkedArray() = default;
  ~ChunkedArray() { release(); }
  ChunkedArray(ChunkedArray&& other) noexcept { swap(other); }
  ChunkedArray& operator=(ChunkedArray&& other) noexcept {
    swap(other);
    return *this;
  }
  ChunkedArray(const ChunkedArray&) = delete;
  ChunkedArray& operator=(const ChunkedArray&) = delete;

  void push_back(T value) {
    if (cursor_ == limit_) grow();
    *cursor_++ = value;
  }
  std::size_t size() const {
    return chunks_.empty()
               ? 0
               : (chunks_.size() - 1) * kChunk + static_cast<std::size_t>(cursor_ - chunks_.back());
  }
  T operator[](std::size_t i) const { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
  // Calls f(first, data, count) for every chunk in order: its elements are
  // data[0 .. count - 1], the first of them element `first` of the array.
  template <typename F>
  void for_each_chunk(F&& f) const {
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      const std::size_t n =
          c + 1 == chunks_.size() ? static_cast<std::size_t>(cursor_ - chunks_[c]) : kChunk;
      f(c * kChunk, static_cast<const T*>(chunks_[c]), n);
    }
  }
  // Calls f(i, value) for every element in order.
  template <typename F>
  void for_each(F&& f) const {
    for_each_chunk([&f](std::size_t first, const T* data, std::size_t n) {
      for (std::size_t k = 0; k < n; ++k) f(first + k, data[k]);
    });
  }
  void release() {
    for (std::size_t c = 1; c < chunks_.size(); ++c) ::munmap(chunks_[c], sizeof(T) * kChunk);
    if (!chunks_.empty()) std::free(chunks_.front());
    std::vector<T*>().swap(chunks_);
    cursor_ = limit_ = nullptr;
    first_capacity_ = 0;
  }

 private:
  static constexpr std::size_t kFirstCapacity = 16;

  // Room for the next element: a first chunk twice as large, or a new one.
  void grow() {
    if (chunks_.empty() || first_capacity_ < kChunk) {
      const std::size_t used = size();
      const std::size_t capacity = chunks_.empty() ? kFirstCapacity : 2 * first_capacity_;
      void* p = std::realloc(chunks_.empty() ? nullptr : chunks_.front(), sizeof(T) * capacity);
      if (p == nullptr) throw std::bad_alloc();
      if (chunks_.empty()) chunks_.push_back(nullptr);
      chunks_.front() = static_cast<T*>(p);
      first_capacity_ = capacity;
      cursor_ = chunks_.front() + used;
      limit_ = chunks_.front() + capacity;
      return;
    }
    chunks_.reserve(chunks_.size() + 1);
    T* const chunk = map_chunk();
    chunks_.push_back(chunk);
    cursor_ = chunk;
    limit_ = chunk + kChunk;
  }
  static T* map_chunk() {
    void* p = ::mmap(nullptr, sizeof(T) * kChunk, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void swap(ChunkedArray& other) noexcept {
    chunks_.swap(other.chunks_);
    std::swap(cursor_, other.cursor_);
    std::swap(limit_, other.limit_);
    std::swap(first_capacity_, other.first_capacity_);
  }

  std::vector<T*> chunks_;  // the first from malloc, the others mapped
  T* cursor_ = nullptr;     // where the next element goes, in the last chunk
  T* limit_ = nullptr;      // the end of the last chunk
  std::size_t first_capacity_ = 0;
};

}  // namespace taxweight::datafile::table
