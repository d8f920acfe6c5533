// tandem-batch keeps the left eye's camera metadata in the JPEG and PNG
// files it writes, and in the WebP files of a wiggle, as exiftool reads them:
// the camera, the date, the place and the colour profile, with the orientation
// 1, the sizes of the picture written and no thumbnail; --strip leaves all of
// it out, and a damaged EXIF block or profile is left out with a warning.

#include "tests/support/camerafilestest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class BatchMetadataTest : public CameraFilesTest {
protected:
  // --dir's input folder, holding copies of the named files.
  std::string FolderOf(const std::vector<std::string> &names) {
    std::filesystem::create_directories(Path("in"));
    for (const std::string &name : names)
      std::filesystem::copy_file(Path(name), Path("in/" + name));
    return Path("in");
  }
};

// A tag's value as a number; not a number when it is missing.
double Number(const std::string &value) {
  return value.empty() ? std::nan("") : std::stod(value);
}

const std::string kLeftModel = "TestCam 3D L";
const std::string kRightModel = "TestCam 3D R";
const std::string kLargeProfile = "Display P3 (sampled)";

TEST_F(BatchMetadataTest, TheLeftEyesMetadataIsKeptInEveryFormat) {
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string model;
    // Of the picture written: the JPEG eyes are 48 x 32 stored and turned
    // by their orientation, the PNG eyes are not.
    int width;
    int height;
  } cases[] = {
      {{"cam_L.jpg", "cam_R.jpg", "out.jpg"}, "out.jpg", kLeftModel, 32, 48},
      {{"cam_L.jpg", "cam_R.jpg", "out.png"}, "out.png", kLeftModel, 32, 48},
      {{"cam_L.png", "cam_R.png", "out.jpg"}, "out.jpg", kLeftModel, 48, 32},
      {{"cam_L.png", "cam_R.png", "out.png"}, "out.png", kLeftModel, 48, 32},
      {{"--swap", "cam_R.jpg", "cam_L.jpg", "out.jpg"},
       "out.jpg",
       kLeftModel,
       32,
       48},
      {{"--layout", "sbs", "cam_L.jpg", "cam_R.jpg", "out.jpg"},
       "out.jpg",
       kLeftModel,
       64,
       48},
      {{"--dx", "-5", "--dy", "3", "cam_L.jpg", "cam_R.jpg", "out.png"},
       "out.png",
       kLeftModel,
       27,
       45},
      {{"cam.mpo", "out.jpg"}, "out.jpg", kLeftModel, 32, 48},
      {{"cam_L.jpg", "cam_R.jpg", "out.mpo"}, "out.mpo", kLeftModel, 32, 48},
      {{"cam.mpo", "out.jps"}, "out.jps", kLeftModel, 64, 48},
      {{"--format", "mpo", "--dir", "in", "out"},
       "out/cam_3D.mpo",
       kLeftModel,
       32,
       48},
      {{"cam.jps", "out.png"}, "out.png", kLeftModel, 32, 48},
      {{"--format", "jpeg", "--dir", "in", "out"},
       "out/cam_3D.jpg",
       kLeftModel,
       32,
       48},
      {{"--format", "png", "--dir", "in", "out"},
       "out/cam_3D.png",
       kLeftModel,
       32,
       48},
      {{"--layout", "wiggle", "cam_L.jpg", "cam_R.jpg", "out.webp"},
       "out.webp",
       kLeftModel,
       32,
       48},
      {{"--layout", "wiggle", "--format", "webp", "--dir", "in", "out"},
       "out/cam_3D.webp",
       kLeftModel,
       32,
       48},
      {{"--split", "cam_L.jpg", "cam_R.jpg", "left.png", "right.jpg"},
       "left.png",
       kLeftModel,
       32,
       48},
      {{"--split", "cam_L.jpg", "cam_R.jpg", "left.png", "right.jpg"},
       "right.jpg",
       kRightModel,
       32,
       48},
      {{"--split", "cam.mpo", "left.jpg", "right.png"},
       "right.png",
       kRightModel,
       32,
       48},
  };
  FolderOf({"cam_L.jpg", "cam_R.jpg"});
  for (const auto &c : cases) {
    std::string shown;
    for (const std::string &arg : c.args)
      shown += arg + " ";
    SCOPED_TRACE(shown + "-> " + c.out);
    // File names and folders are in the test's folder.
    // Coloured where an anaglyph is made: the other layouts, --split and
    // the files of the two eyes keep each eye's colours and refuse a
    // method.
    const bool anaglyph =
        !c.out.ends_with(".mpo") && !c.out.ends_with(".jps") &&
        std::find_if(c.args.begin(), c.args.end(), [](const std::string &arg) {
          return arg == "--layout" || arg == "--split";
        }) == c.args.end();
    std::vector<std::string> args;
    if (anaglyph)
      args.push_back("--colored");
    for (const std::string &arg : c.args)
      args.push_back(arg.find('.') != std::string::npos || arg == "in" ||
                             arg == "out"
                         ? Path(arg)
                         : arg);
    const BatchRun run = Batch(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    std::map<std::string, std::string> tags = Tags(Path(c.out));
    EXPECT_EQ(tags["Make"], "Lumivex");
    EXPECT_EQ(tags["Model"], c.model);
    EXPECT_EQ(tags["DateTimeOriginal"], c.model == kLeftModel
                                            ? "2024:05:17 10:20:30"
                                            : "2023:01:02 03:04:05");
    EXPECT_EQ(tags["GPSLatitudeRef"], "N");
    EXPECT_NEAR(Number(tags["GPSLatitude"]), 48 + 51 / 60.0 + 29 / 3600.0,
                1e-6);
    EXPECT_EQ(tags["GPSLongitudeRef"], "E");
    EXPECT_NEAR(Number(tags["GPSLongitude"]), 2 + 17 / 60.0 + 40 / 3600.0,
                1e-6);
    EXPECT_EQ(tags["Orientation"], "1");
    EXPECT_EQ(tags["ImageWidth"], std::to_string(c.width));
    EXPECT_EQ(tags["ImageHeight"], std::to_string(c.height));
    EXPECT_EQ(tags["ExifImageWidth"], std::to_string(c.width));
    EXPECT_EQ(tags["ExifImageHeight"], std::to_string(c.height));
    EXPECT_EQ(tags.count("ThumbnailOffset") + tags.count("ThumbnailLength"),
              0u);
    EXPECT_EQ(tags["ProfileDescription"], kLargeProfile);
  }
}

TEST_F(BatchMetadataTest, StripLeavesEveryBlockOut) {
  FolderOf({"cam_L.jpg", "cam_R.jpg"});
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{Path("cam_L.jpg"), Path("cam_R.jpg"), Path("out.jpg")}, "out.jpg"},
      {{Path("cam_L.png"), Path("cam_R.png"), Path("out.png")}, "out.png"},
      {{"--format", "jpeg", "--dir", Path("in"), Path("out")},
       "out/cam_3D.jpg"},
      {{"--layout", "wiggle", Path("cam_L.jpg"), Path("cam_R.jpg"),
        Path("out.webp")},
       "out.webp"},
      {{"--split", Path("cam.mpo"), Path("left.png"), Path("right.jpg")},
       "right.jpg"},
      {{Path("cam_L.jpg"), Path("cam_R.jpg"), Path("out.mpo")}, "out.mpo"},
      {{Path("cam.mpo"), Path("out.jps")}, "out.jps"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.out);
    std::vector<std::string> args{"--strip"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const BatchRun run = Batch(args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> tags = Tags(Path(c.out));
    for (const char *tag :
         {"Make", "Model", "DateTimeOriginal", "GPSLatitude", "Orientation",
          "ExifImageWidth", "ProfileDescription", "ThumbnailLength"})
      EXPECT_EQ(tags.count(tag), 0u) << tag << ": " << tags[tag];
    EXPECT_EQ(tags.count("ImageWidth"), 1u);
  }
}

// Both pictures of an MPO file carry the left eye's metadata, each with
// the size of one eye; --strip leaves it out of both.
TEST_F(BatchMetadataTest, BothPicturesOfAnMpoFileKeepTheLeftEyes) {
  for (const bool strip : {false, true}) {
    SCOPED_TRACE(strip ? "--strip" : "kept");
    std::vector<std::string> args{Path("cam_L.jpg"), Path("cam_R.jpg"),
                                  Path("out.mpo")};
    if (strip)
      args.insert(args.begin(), "--strip");
    const BatchRun run = Batch(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string second = Path("second.jpg");
    const std::string command =
        "exiftool -b -MPImage2 '" + Path("out.mpo") + "' > '" + second + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const std::string &picture : {Path("out.mpo"), second}) {
      SCOPED_TRACE(picture);
      std::map<std::string, std::string> tags = Tags(picture);
      EXPECT_EQ(tags["ImageWidth"], "32");
      EXPECT_EQ(tags["ImageHeight"], "48");
      if (strip) {
        for (const char *tag : {"Make", "Model", "Orientation",
                                "ExifImageWidth", "ProfileDescription"})
          EXPECT_EQ(tags.count(tag), 0u) << tag << ": " << tags[tag];
        continue;
      }
      EXPECT_EQ(tags["Make"], "Lumivex");
      EXPECT_EQ(tags["Model"], kLeftModel);
      EXPECT_EQ(tags["DateTimeOriginal"], "2024:05:17 10:20:30");
      EXPECT_EQ(tags["Orientation"], "1");
      EXPECT_EQ(tags["ExifImageWidth"], "32");
      EXPECT_EQ(tags["ExifImageHeight"], "48");
      EXPECT_EQ(tags.count("ThumbnailLength"), 0u);
      EXPECT_EQ(tags["ProfileDescription"], kLargeProfile);
    }
  }
}

// Each damaged left eye is paired with a picture without metadata. A left
// eye whose profile is kept is in Display P3, which the right eye (sRGB)
// is not: it is converted, and the anaglyph is in sRGB.
TEST_F(BatchMetadataTest, AnUnsoundBlockIsLeftOutWithAWarning) {
  const std::string kConverted =
      ": converted to sRGB from its profile 'Display P3'\n";
  const std::string kProfileOut =
      ": colour profile left out, the picture taken as sRGB: ";
  const struct {
    std::string left;
    std::string warning;
    bool exifKept;
    std::string profile;
  } cases[] = {
      {"exifdamaged.jpg", ": EXIF block left out: an IFD lies past its end\n",
       false, "sRGB built-in"},
      {"exifdamaged.png", ": EXIF block left out: an IFD lies past its end\n",
       false, "sRGB built-in"},
      {"exifcrc.png", ": EXIF block left out: its chunk's CRC does not match\n",
       false, "sRGB built-in"},
      {"profilesize.jpg",
       kProfileOut + "its size field says 744 bytes, it has 644\n", true, ""},
      {"profilesize.png",
       kProfileOut + "its size field says 744 bytes, it has 644\n", true, ""},
      {"profilesignature.jpg", kProfileOut + "it has no 'acsp' signature\n",
       true, ""},
      {"profilesegment.jpg", kProfileOut + "the file has 2 of its 3 segments\n",
       true, ""},
      {"profilecrc.png", kProfileOut + "its chunk's CRC does not match\n", true,
       ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.left);
    for (const char *out : {"out.jpg", "out.png"}) {
      const BatchRun run =
          Batch({"--colored", Path(c.left), Path("plain.jpg"), Path(out)});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(
          Has(run.err, "tandem-batch: warning: " + Path(c.left) + c.warning));
      EXPECT_EQ(run.err.find(kConverted) != std::string::npos,
                !c.profile.empty())
          << run.err;
      std::map<std::string, std::string> tags = Tags(Path(out));
      EXPECT_EQ(tags["Model"], c.exifKept ? kLeftModel : "") << out;
      EXPECT_EQ(tags["ProfileDescription"], c.profile) << out;
    }
  }
}

} // namespace
