#pragma once
#include "platform/memory_hints.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace pellora {

// Numbers distinct texts from 1 in the order they come: an open-addressed table of numbers
// with their hashes' low halves (a table of nodes takes seconds over a million rows' texts).
// Such a table overflows every cache, so each lookup is a miss: a caller with many texts hashes
// a batch first and prefetches their slots, to wait for them together.
class TTextNumbers {
public:
  explicit TTextNumbers(size_t expected) { Rehash(std::bit_ceil(std::max<size_t>(expected * 2, 64))); }
  static uint32_t Hash(std::string_view text) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(text));
  }
  void Prefetch(uint32_t hash) const { PrefetchMemory(&FSlots[hash & FMask]); }
  uint32_t Number(std::string_view text, uint32_t hash) {
    for (size_t at = hash & FMask;; at = (at + 1) & FMask) {
      TSlot& slot = FSlots[at];
      if (slot.Number == 0) {
        FTexts.push_back(text);
        slot = {hash, static_cast<uint32_t>(FTexts.size())};
        if (FTexts.size() * 2 > FSlots.size()) Rehash(FSlots.size() * 2);
        return static_cast<uint32_t>(FTexts.size());
      }
      if (slot.Hash == hash && FTexts[slot.Number - 1] == text) return slot.Number;
    }
  }
  const std::vector<std::string_view>& Texts() const { return FTexts; }

private:
  struct TSlot {
    uint32_t Hash = 0;
    uint32_t Number = 0; // 0: empty
  };
  void Rehash(size_t size) {
    std::vector<TSlot> old(size);
    old.swap(FSlots);
    FMask = size - 1;
    for (const TSlot& slot : old) {
      if (slot.Number == 0) continue;
      size_t at = slot.Hash & FMask;
      while (FSlots[at].Number != 0) at = (at + 1) & FMask;
      FSlots[at] = slot;
    }
  }
  std::vector<TSlot> FSlots;
  size_t FMask = 0;
  std::vector<std::string_view> FTexts;
};

} // namespace pellora
