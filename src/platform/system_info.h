#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pellora {

// What the About dialog tells of the computer.
std::string OperatingSystemName();
// The processor's model name.
std::string ProcessorName();
// The number of processors (cores) the system counts.
int ProcessorCount();
uint64_t PhysicalMemoryBytes();
// Asks that memory about to be filled (rows by the hundred megabytes) be backed by large pages:
// fewer faults while it is filled and fewer misses of the address cache when it is read out of
// order. A hint: where the system has no such pages, nothing changes.
void AdviseLargePages(const void* address, size_t bytes);

} // namespace pellora
