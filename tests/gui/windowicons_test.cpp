/*
 * Checks that the program's windows carry the stereo eye icon and that the icon is enlarged
 * without blurring. The first test opens the dialog and the help viewer so that all four windows
 * exist, then compares their icons with the source image. The second works on stereoIcon alone.
 */
#include "tests/gui/windowfixture.h"

#include "anaglyph/adjdialog.h"
#include "v/vframe.h"
#include "v/vicon.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTextBrowser>

namespace {

// Both sides of a comparison are brought to ARGB32, so that images are compared by their pixels
// and not by differing storage formats.
QImage At20Pixels(const QIcon &icon) {
  return icon.pixmap(QSize(20, 20))
      .toImage()
      .convertToFormat(QImage::Format_ARGB32);
}

TEST_F(WindowTest, FrameWindowDialogAndHelpShowTheStereoEye) {
  const QImage eye =
      stereoIcon.ToImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(eye.isNull());
  Press(idAdjust);
  ASSERT_TRUE(QFile::copy(LUMIVEX_SOURCE_DIR "/app/Zeb3d.hlp",
                          folder.filePath("Zeb3d.hlp")));
  // The help file is copied and the directory changed before the help command runs; TearDown
  // restores the directory.
  QDir::setCurrent(folder.path());
  window->WindowCommand(idHelpContents, 0, C_Menu);
  QWidget *help = nullptr;
  // The viewer is looked up by object name among the top-level widgets, and hidden ones are passed
  // over.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == "helpViewer" && w->isVisible())
      help = w;
  ASSERT_NE(help, nullptr);

  const struct {
    const char *name;
    QWidget *widget;
  } windows[] = {
      {"frame", tandemApp.Frame()},
      {"Zeb", window->SubWindow()},
      {"Adjustments", window->Adjustments()->DialogWindow()},
      {"help", help},
  };
  for (const auto &w : windows)
    EXPECT_EQ(At20Pixels(w.widget->windowIcon()), eye) << w.name;
  help->close();
}

// Larger sizes enlarge each icon pixel to a square, centred.
TEST(WindowIcon, EnlargesByWholeFactors) {
  const QImage eye =
      stereoIcon.ToImage().convertToFormat(QImage::Format_ARGB32);
  // 48 / 20 gives a whole factor of 2, so the eye takes 40 pixels and leaves a border of (48 - 40)
  // / 2 = 4 on each side. Source pixel 19 lands on 42 and 43.
  const QImage large = stereoIcon.ToWindowIcon()
                           .pixmap(QSize(48, 48))
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(large.size(), QSize(48, 48));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      for (int corner : {0, 1})
        ASSERT_EQ(large.pixel(4 + 2 * x + corner, 4 + 2 * y + corner),
                  eye.pixel(x, y))
            << x << "," << y;
  EXPECT_EQ(qAlpha(large.pixel(0, 0)), 0) << "a transparent border";
}

} // namespace
