#include "stores/entry_sorter.h"

#include "platform/collation.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellora {

const std::vector<uint32_t>& TEntrySorter::RanksOf(int column) {
  std::vector<uint32_t>& ranks = FRanks[column - lcFrom];
  if (ranks.size() == FEntries.size()) return ranks;
  // Lists repeat their senders and subjects: only distinct texts are collated.
  std::unordered_map<std::string_view, uint32_t> ids;
  std::vector<std::string_view> texts;
  ids.reserve(FEntries.size());
  ranks.resize(FEntries.size());
  for (size_t row = 0; row < FEntries.size(); ++row) {
    const TMessageEntry& e = FEntries[row];
    const std::string_view text = column == lcFrom      ? (FStore ? FStore->Author(e).Text() : std::string_view())
                                  : column == lcSubject ? e.Header.Subject.view()
                                                        : e.Header.To.view();
    auto [it, added] = ids.try_emplace(text, static_cast<uint32_t>(texts.size()));
    if (added) texts.push_back(text);
    ranks[row] = it->second;
  }
  std::vector<uint32_t> rankOfText;
  LocaleRanks(texts, rankOfText);
  for (uint32_t& r : ranks)
    r = rankOfText[r];
  return ranks;
}

void TEntrySorter::Sort(std::vector<uint32_t>& order, int column, bool descending) {
  // Each row's key is taken once, beside its position: the sort then runs over one small array
  // and never reaches into the rows, which at a million rows no cache holds.
  auto sortBy = [&](auto key) {
    using TKeyed = std::pair<decltype(key(0u)), uint32_t>;
    std::vector<TKeyed> keyed(order.size());
    for (size_t i = 0; i < order.size(); ++i) keyed[i] = {key(order[i]), order[i]};
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const TKeyed& a, const TKeyed& b) {
      return descending ? b.first < a.first : a.first < b.first;
    });
    for (size_t i = 0; i < order.size(); ++i) order[i] = keyed[i].second;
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
