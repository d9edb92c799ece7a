#pragma once
#include <cstddef>

namespace pellora {

// Asks for the memory at address ahead of its use; nothing where the compiler cannot.
inline void PrefetchMemory(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// Asks that memory about to be filled (rows by the hundred megabytes) be backed by large pages:
// fewer faults while it is filled and fewer misses of the address cache when it is read out of
// order. A hint: where the system has no such pages, nothing changes.
void AdviseLargePages(const void* address, size_t bytes);

} // namespace pellora
