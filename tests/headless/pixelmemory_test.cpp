#include "platform/pixelmemory.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

std::size_t MemTotal() {
  std::ifstream in("/proc/meminfo");
  std::string key, unit;
  unsigned long long kib = 0;
  while (in >> key >> kib >> unit) {
    if (key == "MemTotal:")
      return static_cast<std::size_t>(kib) * 1024;
  }
  return 0;
}

TEST(PixelMemory, AvailableIsSomePartOfTheMachine) {
  const std::size_t available = AvailablePixelMemory();
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, MemTotal());
}

// More than the system can give is refused before anything is mapped, so
// the program is never killed while filling the pages.
TEST(PixelMemory, MoreThanIsAvailableIsRefused) {
  const std::size_t tooMuch = 2 * AvailablePixelMemory() + (1u << 30);
  EXPECT_EQ(AllocatePixelMemory(tooMuch), nullptr);
}

TEST(PixelMemory, SmallStoreIsZeroedAndWritable) {
  constexpr std::size_t kBytes = 5 << 20; // more than one 4 MiB piece
  auto *memory = static_cast<unsigned char *>(AllocatePixelMemory(kBytes));
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory[0], 0);
  EXPECT_EQ(memory[kBytes - 1], 0);
  std::memset(memory, 0xAB, kBytes);
  EXPECT_EQ(memory[kBytes - 1], 0xAB);
  ReleasePixelMemory(memory, kBytes);
}

} // namespace
