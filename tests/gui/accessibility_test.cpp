#include "tests/gui/windowfixture.h"

#include "anaglyph/adjdialog.h"

#include <QAccessible>
#include <QAccessibleInterface>

namespace {

QAccessibleInterface *Accessible(QWidget *widget) {
  return QAccessible::queryAccessibleInterface(widget);
}

QStringList ChildNames(QAccessibleInterface *panel) {
  QStringList names;
  for (int i = 0; i < panel->childCount(); ++i)
    names << panel->child(i)->text(QAccessible::Name);
  return names;
}

TEST_F(WindowTest, StatusBarIsAnnouncedAsTheStatus) {
  QAccessibleInterface *status = Accessible(window->StatusPane()->Widget());
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->role(), QAccessible::StatusBar);
  window->SetString(idStatus, "Viewing Right Eye");
  EXPECT_EQ(ChildNames(status), QStringList({"Viewing Right Eye"}));
}

TEST_F(WindowTest, CommandBarExposesItsButtonsWithoutSpacers) {
  QAccessibleInterface *bar = Accessible(window->CommandPane()->Widget());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role(), QAccessible::ToolBar);
  EXPECT_EQ(ChildNames(bar),
            QStringList({"Left Eye", "Left", "Right Eye", "Right", "Zeb 3D",
                         "Main", "3D Adjust"}));
  const struct {
    ItemVal id;
    const char *description;
  } eyes[] = {
      {idShowLeft, "Show Left Eye picture"},
      {idShowRight, "Show Right Eye picture"},
      {idShow3D, "Show 3d picture"},
  };
  for (const auto &eye : eyes) {
    QWidget *button = window->CommandPane()->Item(eye.id);
    EXPECT_EQ(button->accessibleDescription(), eye.description) << eye.id;
    QAccessibleInterface *child = Accessible(button);
    EXPECT_EQ(child->role(), QAccessible::Button) << eye.id;
    EXPECT_EQ(child->parent()->object(), window->CommandPane()->Widget());
    EXPECT_GE(bar->indexOfChild(child), 0) << eye.id;
  }
}

TEST_F(WindowTest, AdjustmentsExposeNoHiddenItemsSpacersOrFrameLines) {
  Press(idAdjust);
  QAccessibleInterface *dialog =
      Accessible(window->Adjustments()->DialogWindow());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->role(), QAccessible::Dialog);
  const QStringList names = ChildNames(dialog);
  EXPECT_EQ(names.count("U"), 1) << "the hidden U is not exposed";
  EXPECT_EQ(names.count("D"), 1) << "the hidden D is not exposed";
  for (int i = 0; i < dialog->childCount(); ++i) {
    QAccessibleInterface *child = dialog->child(i);
    const QString name = child->text(QAccessible::Name);
    EXPECT_NE(child->role(), QAccessible::Border) << name.toStdString();
    EXPECT_FALSE(child->role() == QAccessible::StaticText &&
                 name.trimmed().isEmpty())
        << "a spacer of " << name.size() << " spaces";
    EXPECT_TRUE(static_cast<QWidget *>(child->object())->isVisible())
        << name.toStdString();
  }
  EXPECT_TRUE(names.contains("Colored 3d "));
  EXPECT_TRUE(names.contains(" Hide "));
}

} // namespace
