/*
 * Gives tests a folder of camera pictures and a way to read the tags of a file with exiftool. Both
 * run outside programs through the shell with paths between single quotes, so those paths must
 * hold no single quote.
 */
#ifndef TESTS_SUPPORT_CAMERAFILESTEST_H
#define TESTS_SUPPORT_CAMERAFILESTEST_H

#include "tests/support/batchfoldertest.h"
#include "tests/support/testprofiles.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// A batch test whose folder holds the camera files that
// tests/headless/camera_files.py writes there (with Pillow), from the
// colour profiles written first as NAME.icc.
class CameraFilesTest : public BatchFolderTest {
protected:
  void SetUp() override {
    // Comes first because it makes `folder`, which Path and the script's command line use.
    BatchFolderTest::SetUp();
    const struct {
      TestProfile kind;
      const char *name;
    } profiles[] = {{TestProfile::kDisplayP3, "p3"},
                    {TestProfile::kAdobeRgb, "adobe"},
                    {TestProfile::kOtherSrgb, "othersrgb"},
                    {TestProfile::kLargeDisplayP3, "largep3"}};
    for (const auto &profile : profiles) {
      const std::vector<std::uint8_t> bytes = MakeTestProfile(profile.kind);
      // The stream is a temporary, closed at the end of this statement, so each profile is
      // complete on the disk before the script starts.
      std::ofstream(Path(std::string(profile.name) + ".icc"), std::ios::binary)
          .write(reinterpret_cast<const char *>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    const std::string command = "/usr/bin/python3 '" LUMIVEX_SOURCE_DIR
                                "/tests/headless/camera_files.py' '" +
                                folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0)
        << "camera_files.py failed (needs /usr/bin/python3 and python3-pil)";
  }

  // The tags exiftool reads from `file`, by name, as numbers where they are
  // numbers (-n).
  std::map<std::string, std::string> Tags(const std::string &file) const {
    const std::string command =
        "exiftool -s -s -n -Make -Model -DateTimeOriginal -GPSLatitude "
        "-GPSLatitudeRef -GPSLongitude -GPSLongitudeRef -Orientation "
        "-ExifImageWidth -ExifImageHeight -ImageWidth -ImageHeight "
        "-ProfileDescription -ThumbnailOffset -ThumbnailLength '" +
        file + "' > '" + Path("tags.txt") + "'";
    std::map<std::string, std::string> tags;
    // A failed run gives an empty map rather than a test failure, so callers must look for the
    // tags they need.
    if (std::system(command.c_str()) != 0)
      return tags;
    std::istringstream lines(ReadBytes(Path("tags.txt")));
    // Splits at the first ": ", so "Model: A: B" gives Model the value "A: B"; a line without one
    // is skipped.
    for (std::string line; std::getline(lines, line);)
      if (const std::size_t colon = line.find(": "); colon != std::string::npos)
        tags[line.substr(0, colon)] = line.substr(colon + 2);
    return tags;
  }
};

#endif
