#include "anaglyph/alignsettings.h"
#include "tests/support/tgafixture.h"
#include "view/tandemcanvaspane.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

// A clock that moves 2 ms on each reading: a job that reads it once a band
// takes 2 ms a band.
ProgressPace::Clock::time_point fakeTime;
ProgressPace::Clock::time_point TwoMillisecondsAReading() {
  fakeTime += milliseconds(2);
  return fakeTime;
}

// The times on the fake clock, from its first reading, at which the pane's
// drawing area is painted.
class PaintTimes : public QObject {
public:
  explicit PaintTimes(TandemCanvasPane &pane) : pane(pane) {
    fakeTime = {};
    pane.DrawingArea()->installEventFilter(this);
  }
  ~PaintTimes() override { pane.DrawingArea()->removeEventFilter(this); }
  std::vector<long> millis;

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint)
      millis.push_back(static_cast<long>(
          (fakeTime.time_since_epoch() - milliseconds(2)) / milliseconds(1)));
    return false;
  }

private:
  TandemCanvasPane &pane;
};

class ProgressPaceTest : public testing::Test {
protected:
  void SetUp() override { alignSettings = AlignSettings{}; }
  void TearDown() override { alignSettings = AlignSettings{}; }
};

// The window's own pace: a load or a build of 120 bands of 2 ms each shows
// its rows first 100 ms after it begins, then every 16 ms, and its whole
// picture once it is done, after 240 ms.
TEST_F(ProgressPaceTest, LoadsAndBuildsShowTheirRowsAtTheWindowsPace) {
  alignSettings.colored = 1;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TandemCanvasPane pane;
  pane.work = BandWork{1, 1}; // a row a band, all on this thread
  pane.progressPace.now = TwoMillisecondsAReading;
  pane.Widget()->resize(200, 200);
  pane.Widget()->show();
  QApplication::processEvents();
  TgaFixture picture;
  picture.width = 40;
  picture.height = 120;
  ASSERT_LE(picture.height, pane.viewHeight) << "the picture fits the view";
  const std::vector<long> expected = {100, 116, 132, 148, 164,
                                      180, 196, 212, 228, 240};
  for (const std::uint8_t descriptor : {std::uint8_t{0}, std::uint8_t{0x20}}) {
    picture.descriptor = descriptor;
    const std::string path = folder.filePath("eye.tga").toStdString();
    ASSERT_TRUE(picture.Write(path));
    for (const ViewMode side : {kViewLeft, kViewRight}) {
      SCOPED_TRACE(testing::Message()
                   << "load, descriptor " << int{descriptor}
                   << (side == kViewLeft ? ", left" : ", right"));
      PaintTimes paints(pane);
      pane.viewMode = side;
      ASSERT_EQ(pane.LoadTGA(path.c_str()), 0);
      EXPECT_THAT(paints.millis, testing::ElementsAreArray(expected));
    }
  }
  SCOPED_TRACE("build");
  PaintTimes paints(pane);
  pane.viewMode = kViewAnaglyph;
  ASSERT_EQ(pane.Make3D(), 0);
  EXPECT_THAT(paints.millis, testing::ElementsAreArray(expected));
}

} // namespace
