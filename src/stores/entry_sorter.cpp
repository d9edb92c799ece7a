#include "stores/entry_sorter.h"

#include "platform/collation.h"
#include "stores/text_numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>
#include <utility>
#include <vector>

namespace pellora {

const std::vector<uint32_t>& TEntrySorter::RanksOf(int column) {
  std::vector<uint32_t>& ranks = FRanks[column - lcFrom];
  if (ranks.size() == FEntries.size()) return ranks;
  // Lists repeat their senders and subjects: only distinct texts are collated. A million rows'
  // texts are each a miss: the next batch's are fetched ahead, and a batch's texts are hashed
  // before any is looked up, so that the misses overlap.
  TTextNumbers numbers(FEntries.size());
  ranks.resize(FEntries.size());
  constexpr size_t Batch = 32;
  std::string_view texts[Batch];
  uint32_t hashes[Batch];
  const TSharedText TEMLHeader::*field = column == lcFrom      ? &TEMLHeader::From // as a rule
                                         : column == lcSubject ? &TEMLHeader::Subject
                                                               : &TEMLHeader::To;
  for (size_t first = 0; first < FEntries.size(); first += Batch) {
    const size_t count = std::min(Batch, FEntries.size() - first);
    for (size_t ahead = first + Batch; ahead < std::min(first + 2 * Batch, FEntries.size()); ++ahead)
      PrefetchMemory((FEntries[ahead].Header.*field).data());
    for (size_t i = 0; i < count; ++i) {
      const TMessageEntry& e = FEntries[first + i];
      texts[i] = column != lcFrom ? (e.Header.*field).view()
                 : FStore         ? FStore->Author(e).Text()
                                  : std::string_view();
      hashes[i] = TTextNumbers::Hash(texts[i]);
      numbers.Prefetch(hashes[i]);
    }
    for (size_t i = 0; i < count; ++i) ranks[first + i] = numbers.Number(texts[i], hashes[i]) - 1;
  }
  std::vector<uint32_t> rankOfText;
  LocaleRanks(numbers.Texts(), rankOfText);
  for (uint32_t& r : ranks)
    r = rankOfText[r];
  return ranks;
}

namespace {

// A key's bits as an unsigned number that orders as the key does.
uint64_t OrderBits(bool v) { return v; }
uint64_t OrderBits(uint32_t v) { return v; }
uint64_t OrderBits(int32_t v) { return static_cast<uint64_t>(static_cast<int64_t>(v)) ^ (1ull << 63); }
uint64_t OrderBits(int64_t v) { return static_cast<uint64_t>(v) ^ (1ull << 63); }
uint64_t OrderBits(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v == 0 ? 0.0 : v); // -0 equals 0
  return bits >> 63 ? ~bits : bits | (1ull << 63);
}

struct TKeyed {
  uint64_t Key;
  uint32_t Row;
};

// Sorts stably by key, a byte at a time from the lowest; a byte that all keys share is passed
// over, so a column of few values (a flag, a priority) takes one pass or none.
void RadixSort(std::vector<TKeyed>& keyed) {
  const size_t n = keyed.size();
  std::vector<std::array<size_t, 256>> counts(8, std::array<size_t, 256>{});
  for (const TKeyed& k : keyed)
    for (int b = 0; b < 8; ++b) ++counts[b][(k.Key >> (8 * b)) & 0xFF];
  std::vector<TKeyed> other(n);
  for (int b = 0; b < 8; ++b) {
    std::array<size_t, 256>& at = counts[b];
    if (std::find(at.begin(), at.end(), n) != at.end()) continue;
    size_t sum = 0;
    for (size_t& c : at) sum += std::exchange(c, sum);
    for (const TKeyed& k : keyed) other[at[(k.Key >> (8 * b)) & 0xFF]++] = k;
    keyed.swap(other);
  }
}

} // namespace

void TEntrySorter::Sort(std::vector<uint32_t>& order, int column, bool descending) {
  // Each row's key is taken once, beside its position: the sort then runs over one small array
  // and never reaches into the rows, which at a million rows no cache holds. A descending sort
  // is an ascending one of the keys' complements, so that equal keys keep their order.
  auto sortBy = [&](auto key) {
    std::vector<TKeyed> keyed(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      const uint64_t bits = OrderBits(key(order[i]));
      keyed[i] = {descending ? ~bits : bits, order[i]};
    }
    RadixSort(keyed);
    for (size_t i = 0; i < order.size(); ++i) order[i] = keyed[i].Row;
  };
  auto entry = [&](uint32_t row) -> const TMessageEntry& { return FEntries[row]; };
  switch (column) {
  case lcFrom:
  case lcSubject:
  case lcTo: {
    const std::vector<uint32_t>& ranks = RanksOf(column);
    sortBy([&](uint32_t row) { return ranks[row]; });
    break;
  }
  case lcIndex:
    sortBy([&](uint32_t row) { return entry(row).Index; });
    break;
  case lcPriority:
    sortBy([&](uint32_t row) { return entry(row).Header.Priority; });
    break;
  case lcAttachment:
    sortBy([&](uint32_t row) { return FStore && FStore->HasAttachment(entry(row)); });
    break;
  case lcFlag:
    // Rows without flags (message files, mailbox files) all weigh nothing.
    sortBy([&](uint32_t row) { return EntryFlags(entry(row)) & mfFlagged; });
    break;
  case lcReceived:
    sortBy([&](uint32_t row) { return entry(row).Header.Date; });
    break;
  case lcSize:
    sortBy([&](uint32_t row) { return entry(row).Header.Size; });
    break;
  default:
    break;
  }
}

} // namespace pellora
