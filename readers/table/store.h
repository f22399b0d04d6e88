// The compact stores of the table reader: texts numbered in order of first
// appearance, and append-only arrays.
// Tested in tests/readers/table_reader_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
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
    return find_or_add_hashed(text, hash_of(text), fresh, text_of);
  }
  // The same, `hash` being hash_of(text), made beforehand.
  template <typename TextOf>
  std::int32_t find_or_add_hashed(std::string_view text, std::uint32_t hash, std::int32_t fresh,
                                  const TextOf& text_of) {
    if (2 * (count_ + 1) > slots_.size()) grow();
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

  static std::uint32_t hash_of(std::string_view text) {
    return static_cast<std::uint32_t>(keyed_hash(text));
  }
  // Brings the slot where a text of `hash` is first sought towards the
  // processor's cache, a few texts before it is sought: the misses of an
  // index too large for the cache then overlap instead of waiting in turn.
  void prefetch(std::uint32_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(slots_.data() + (hash & (slots_.size() - 1)));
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
    return intern_hashed(text, TextIndex::hash_of(text));
  }
  // The same, `hash` being TextIndex::hash_of(text), made beforehand.
  std::int32_t intern_hashed(std::string_view text, std::uint32_t hash) {
    const auto fresh = static_cast<std::int32_t>(ends_.size());
    const std::int32_t id = index_.find_or_add_hashed(
        text, hash, fresh, [this](std::int32_t i) { return this->text(i); });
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
  void prefetch(std::uint32_t hash) const { index_.prefetch(hash); }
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

// An append-only array of one stretch of memory that doubles as it fills,
// so that a column of n values costs about log2(n) allocations (those of a
// long column mapped by the allocator and unmapped when it is released:
// few calls on the address space, which several threads filling columns at
// once would otherwise queue on), pages touched only as values come, and the
// values can be handed on whole (take) rather than copied.
template <typename T>
class AppendArray {
 public:
  void push_back(T value) { values_.push_back(value); }
  // Room for `count` elements in all, made at once: pages are still
  // touched only as values come, but the stretch is not copied as it
  // doubles.
  void reserve(std::size_t count) { values_.reserve(count); }
  std::size_t size() const { return values_.size(); }
  T operator[](std::size_t i) const { return values_[i]; }
  // Calls f(first, data, count) for every stretch of the array in order:
  // its elements are data[0 .. count - 1], the first of them element
  // `first` of the array.
  template <typename F>
  void for_each_chunk(F&& f) const {
    if (!values_.empty()) f(std::size_t{0}, values_.data(), values_.size());
  }
  // Calls f(i, value) for every element in order.
  template <typename F>
  void for_each(F&& f) const {
    for (std::size_t i = 0; i < values_.size(); ++i) f(i, values_[i]);
  }
  // The elements, which the array lets go of.
  std::vector<T> take() {
    std::vector<T> taken;
    taken.swap(values_);
    return taken;
  }
  void release() { std::vector<T>().swap(values_); }

 private:
  std::vector<T> values_;
};

}  // namespace taxweight::datafile::table
