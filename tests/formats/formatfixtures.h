#ifndef TESTS_FORMATS_FORMATFIXTURES_H
#define TESTS_FORMATS_FORMATFIXTURES_H

#include "batch/formats/decodedpicture.h"
#include "tests/support/filebytes.h"
#include "tests/support/procstatus.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>

// The folder of picture files that make_fixtures.py writes, made once per
// test process and removed when it ends.
class FormatFixtures {
public:
  static const FormatFixtures &Get() {
    static const FormatFixtures fixtures;
    return fixtures;
  }
  ~FormatFixtures() { std::filesystem::remove_all(folder); }

  std::string Path(const std::string &name) const {
    return folder + "/" + name;
  }
  bool Made() const { return made; }

private:
  FormatFixtures() {
    std::string pattern =
        std::filesystem::temp_directory_path() / "formats.XXXXXX";
    if (!mkdtemp(pattern.data()))
      return;
    folder = pattern;
    const std::string command =
        "/usr/bin/python3 '" LUMIVEX_FORMAT_FIXTURES "' '" + folder + "'";
    made = std::system(command.c_str()) == 0;
  }

  std::string folder;
  bool made = false;
};

inline std::string Fixture(const std::string &name) {
  const FormatFixtures &fixtures = FormatFixtures::Get();
  EXPECT_TRUE(fixtures.Made()) << "make_fixtures.py failed";
  return fixtures.Path(name);
}

// The pixels Pillow (or the PNG samples) give for fixture NAME, from
// NAME.expected.ppm, as blue, green, red rows.
inline DecodedPicture Expected(const std::string &name) {
  std::istringstream in(ReadBytes(Fixture(name + ".expected.ppm")));
  std::string magic;
  int width = 0;
  int height = 0;
  int maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  DecodedPicture picture;
  if (magic != "P6" || maxValue != 255 ||
      !AllocatePicture(width, height, picture).Ok()) {
    ADD_FAILURE() << "no expected pixels for " << name;
    return picture;
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t *row = picture.Row(y);
    for (int x = 0; x < width; ++x, row += 3) {
      row[2] = static_cast<std::uint8_t>(in.get());
      row[1] = static_cast<std::uint8_t>(in.get());
      row[0] = static_cast<std::uint8_t>(in.get());
    }
  }
  return picture;
}

// Equal sizes and equal bytes; on a difference, where the first one is.
inline testing::AssertionResult SamePicture(const DecodedPicture &got,
                                            const DecodedPicture &want) {
  if (got.width != want.width || got.height != want.height)
    return testing::AssertionFailure()
           << "size " << got.width << " x " << got.height << ", expected "
           << want.width << " x " << want.height;
  for (int y = 0; y < got.height; ++y) {
    for (std::size_t i = 0; i < got.RowBytes(); ++i) {
      if (got.Row(y)[i] != want.Row(y)[i])
        return testing::AssertionFailure()
               << "pixel (" << i / 3 << ", " << y << ") component " << i % 3
               << " (0 blue, 2 red) is " << int(got.Row(y)[i]) << ", expected "
               << int(want.Row(y)[i]);
    }
  }
  return testing::AssertionSuccess();
}

inline const std::uint8_t *Bytes(const std::string &content) {
  return reinterpret_cast<const std::uint8_t *>(content.data());
}

// What `decode` comes to with the address space held to `spare` bytes (1 GiB
// unless given) more than the process has: a picture that needs more must be
// refused from its header, not allocated. (The sanitizers reserve more than
// any such limit allows.)
template <typename Decode>
DecodeStatus UnderAddressLimit(Decode decode,
                               unsigned long long spare = 1ull << 30) {
  rlimit saved{};
  if (getrlimit(RLIMIT_AS, &saved) != 0)
    return Corrupt("getrlimit failed");
  rlimit tight = saved;
  tight.rlim_cur = ProcStatusBytes("VmSize") + spare;
  if (setrlimit(RLIMIT_AS, &tight) != 0)
    return Corrupt("setrlimit failed");
  const DecodeStatus status = decode();
  setrlimit(RLIMIT_AS, &saved);
  return status;
}

#endif
