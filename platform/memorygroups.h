#ifndef PLATFORM_MEMORYGROUPS_H
#define PLATFORM_MEMORYGROUPS_H

#include <cstddef>
#include <string>

// Bytes that the memory control groups of a process still let it take: the
// least headroom of its group and of every group above it, since a limit on
// any of them ends the process when reached. Page cache the kernel can
// reclaim (inactive file pages) counts as free. `membership` is the text of
// /proc/PID/cgroup, `root` the folder the hierarchies are mounted in
// (/sys/fs/cgroup: version 2 there, version 1 in one folder per
// controller). SIZE_MAX when no group sets a limit.
std::size_t MemoryGroupHeadroom(const std::string &membership,
                                const std::string &root);

#endif
