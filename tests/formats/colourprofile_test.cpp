// Colour profiles read from pictures are checked before they are kept or
// used, eyes are converted to sRGB only where their profiles say, and a
// picture converted in bands on threads is the one Little CMS gives for the
// whole.

#include "batch/formats/colourplan.h"
#include "batch/formats/colourprofile.h"
#include "batch/formats/decodedpicture.h"
#include "batch/formats/srgbconversion.h"
#include "tests/support/testprofiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes over the handle and closes it, so a profile just created can be passed straight in. The
// first save has no buffer and only learns the size; the second fills a buffer of that size.
ColourProfile Saved(cmsHPROFILE profile) {
  cmsUInt32Number bytes = 0;
  cmsSaveProfileToMem(profile, nullptr, &bytes);
  ColourProfile saved(bytes);
  cmsSaveProfileToMem(profile, saved.data(), &bytes);
  cmsCloseProfile(profile);
  return saved;
}

ColourProfile GreyProfile() {
  cmsToneCurve *curve = cmsBuildGamma(nullptr, 2.2);
  // Saved closes the profile but not the curve, which has to be freed here once the profile is
  // written out.
  const ColourProfile grey = Saved(cmsCreateGrayProfile(cmsD50_xyY(), curve));
  cmsFreeToneCurve(curve);
  return grey;
}

// Puts the size in the first four bytes, highest byte first as an ICC header holds it: 140 becomes
// 0, 0, 0, 140. The profile is taken by value, so the caller's own copy keeps its size field. It
// must hold at least four bytes.
ColourProfile WithSizeField(ColourProfile profile, std::uint32_t size) {
  for (int i = 0; i < 4; ++i)
    profile[i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
  return profile;
}

TEST(ColourProfile, OnlySoundRgbProfilesPass) {
  const ColourProfile p3 = MakeTestProfile(TestProfile::kDisplayP3);
  // An ICC header keeps its signature at offset 36, so only those four bytes change and the size
  // field still agrees with the data.
  ColourProfile noSignature = p3;
  std::memcpy(noSignature.data() + 36, "abcd", 4);
  // The header and a tag table that points past the end.
  ColourProfile cut(p3.begin(), p3.begin() + 140);
  // The size field has to match the cut length, or the size check would refuse the profile before
  // Little CMS saw it. The 140 bytes are the 128 of the header, 4 for the tag count and 8 of the
  // first 12-byte tag entry.
  cut = WithSizeField(cut, 140);
  const struct {
    const char *name;
    ColourProfile profile;
    std::string problem;
  } cases[] = {
      {"Display P3", p3, ""},
      {"Adobe RGB", MakeTestProfile(TestProfile::kAdobeRgb), ""},
      {"sampled", MakeTestProfile(TestProfile::kLargeDisplayP3), ""},
      {"sRGB", SrgbProfile(), ""},
      {"empty", {}, "it is too short for an ICC profile"},
      {"header only", ColourProfile(p3.begin(), p3.begin() + 100),
       "it is too short for an ICC profile"},
      {"size field large", WithSizeField(p3, std::uint32_t(p3.size() + 1)),
       "its size field says " + std::to_string(p3.size() + 1) +
           " bytes, it has " + std::to_string(p3.size())},
      {"no signature", noSignature, "it has no 'acsp' signature"},
      {"cut", cut, "Little CMS cannot read it"},
      {"grey", GreyProfile(), "it is not the profile of RGB pictures"},
      {"Lab", Saved(cmsCreateLab4Profile(nullptr)),
       "it is not the profile of RGB pictures"},
  };
  // The whole message is compared, so a profile refused for another reason than the one meant also
  // fails. An empty string means that the profile passed.
  for (const auto &c : cases)
    EXPECT_EQ(ProfileProblem(c.profile), c.problem) << c.name;
}

TEST(ColourProfile, DescriptionsAreRead) {
  EXPECT_EQ(ProfileDescription(MakeTestProfile(TestProfile::kAdobeRgb)),
            "Adobe RGB (1998)");
  EXPECT_EQ(ProfileDescription(SrgbProfile()), "sRGB built-in");
  // No profile at all gives an empty description, not an error.
  EXPECT_EQ(ProfileDescription({}), "");
}

// An eye without a profile counts as sRGB. Without srgbOnly, two eyes of the same colours are left
// as they are, even if both are Display P3; if they differ, each eye that is not sRGB already is
// converted. With srgbOnly, an eye that is not sRGB is converted even when the other matches it.
TEST(ColourProfile, SameColoursAndThePlanOfAPair) {
  const ColourProfile p3 = MakeTestProfile(TestProfile::kDisplayP3);
  const ColourProfile sampled = MakeTestProfile(TestProfile::kLargeDisplayP3);
  const ColourProfile adobe = MakeTestProfile(TestProfile::kAdobeRgb);
  const ColourProfile other = MakeTestProfile(TestProfile::kOtherSrgb);
  const ColourProfile none;
  const struct {
    const char *name;
    const ColourProfile &left;
    const ColourProfile &right;
    bool same;
    // Without and with srgbOnly: left, right converted.
    bool plain[2];
    bool srgbOnly[2];
  } cases[] = {
      {"none, none", none, none, true, {false, false}, {false, false}},
      {"none, sRGB", none, SrgbProfile(), true, {false, false}, {false, false}},
      {"another sRGB, none", other, none, true, {false, false}, {false, false}},
      {"P3, P3", p3, p3, true, {false, false}, {true, true}},
      {"P3, sampled P3", p3, sampled, true, {false, false}, {true, true}},
      {"P3, none", p3, none, false, {true, false}, {true, false}},
      {"none, Adobe", none, adobe, false, {false, true}, {false, true}},
      {"Adobe, P3", adobe, p3, false, {true, true}, {true, true}},
      {"Adobe, another sRGB",
       adobe,
       other,
       false,
       {true, false},
       {true, false}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(SameColours(c.left, c.right), c.same) << c.name;
    // Asked both ways round, as the answer must not depend on which eye comes first.
    EXPECT_EQ(SameColours(c.right, c.left), c.same) << c.name;
    const ColourPlan plain = PlanColours(c.left, c.right, false);
    EXPECT_EQ(plain.convertLeft, c.plain[0]) << c.name;
    EXPECT_EQ(plain.convertRight, c.plain[1]) << c.name;
    const ColourPlan srgbOnly = PlanColours(c.left, c.right, true);
    EXPECT_EQ(srgbOnly.convertLeft, c.srgbOnly[0]) << c.name;
    EXPECT_EQ(srgbOnly.convertRight, c.srgbOnly[1]) << c.name;
  }
}

// Bands of many sizes on many threads: every pixel as Little CMS converts
// the picture's rows one by one with a transform of its own.
TEST(SrgbConversion, BandsOnThreadsGiveTheWholesConversion) {
  const ColourProfile p3 = MakeTestProfile(TestProfile::kDisplayP3);
  DecodedPicture original;
  // 769 rows leave one over when shared among 3 or 8 threads, so bands of equal height cannot
  // cover the picture.
  ASSERT_TRUE(AllocatePicture(1031, 769, original).Ok());
  // The cast keeps the sum modulo 256, so neighbouring bytes and rows differ: i = 100 in row 10
  // gives 700 + 130 + 33 = 863, stored as 95.
  for (int y = 0; y < original.height; ++y)
    for (std::size_t i = 0; i < original.RowBytes(); ++i)
      original.Row(y)[i] = static_cast<std::uint8_t>(i * 7 + y * 13 + i / 3);

  DecodedPicture expected;
  ASSERT_TRUE(AllocatePicture(original.width, original.height, expected).Ok());
  cmsHPROFILE from = cmsOpenProfileFromMem(p3.data(), p3.size());
  cmsHPROFILE to = cmsCreate_sRGBProfile();
  // The results are compared byte for byte, so the layout, blue first, and the intent used here
  // must lead to the same values as the conversion under test.
  cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_BGR_8, to, TYPE_BGR_8,
                                               INTENT_PERCEPTUAL, 0);
  ASSERT_NE(transform, nullptr);
  for (int y = 0; y < original.height; ++y)
    cmsDoTransform(transform, original.Row(y), expected.Row(y),
                   static_cast<cmsUInt32Number>(original.width));
  cmsDeleteTransform(transform);
  cmsCloseProfile(from);
  cmsCloseProfile(to);

  const SrgbConversion conversion(p3);
  ASSERT_TRUE(conversion);
  for (const int threads : {1, 3, 8}) {
    DecodedPicture picture;
    ASSERT_TRUE(AllocatePicture(original.width, original.height, picture).Ok());
    // Convert changes the picture in place, so each thread count starts from a fresh copy;
    // otherwise the second round would convert colours already converted.
    std::memcpy(picture.pixels.get(), original.pixels.get(),
                picture.RowBytes() * picture.height);
    conversion.Convert(picture, threads);
    EXPECT_EQ(std::memcmp(picture.pixels.get(), expected.pixels.get(),
                          picture.RowBytes() * picture.height),
              0)
        << threads << " threads";
  }
  // Without this, a profile that changes nothing would let a conversion that does nothing pass.
  EXPECT_NE(std::memcmp(original.pixels.get(), expected.pixels.get(),
                        original.RowBytes() * original.height),
            0);
}

} // namespace
