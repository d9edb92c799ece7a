#include "platform/memory_hints.h"

#include <sys/mman.h>

#include <cstdint>

namespace pellora {

void AdviseLargePages(const void* address, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t Large = 2u << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(address) + Large - 1) & ~(Large - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + bytes) & ~(Large - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)address;
  (void)bytes;
#endif
}

} // namespace pellora
