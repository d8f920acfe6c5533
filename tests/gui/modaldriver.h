#ifndef TESTS_GUI_MODALDRIVER_H
#define TESTS_GUI_MODALDRIVER_H

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// Answers real modal dialogs the way a user does, one step at a time: a step
// waits until the active modal window is what it expects, then acts on it
// with key and mouse events. Steps are looked for every few milliseconds
// while the code under test runs its modal loops. A step that never comes
// fails the test, and every modal window left open is then closed, so that
// the test goes on.
class ModalDriver {
public:
  // Ready says whether the modal window is the one the step is for; act
  // then uses it.
  using Ready = std::function<bool(QWidget *modal)>;
  using Act = std::function<void(QWidget *modal)>;

  ModalDriver() {
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [this] { Poll(); });
  }
  ~ModalDriver() { EXPECT_TRUE(steps.empty()) << "steps left: " << Waiting(); }

  void Then(std::string name, Ready ready, Act act) {
    steps.push_back({std::move(name), std::move(ready), std::move(act)});
    if (!poll.isActive()) {
      clock.start();
      poll.start();
    }
  }

  std::string Waiting() const {
    return steps.empty() ? std::string() : steps.front().name;
  }

private:
  struct Step {
    std::string name;
    Ready ready;
    Act act;
  };
  static constexpr int kPatienceMs = 30000;

  void Poll() {
    QWidget *modal = QApplication::activeModalWidget();
    if (givenUp) {
      if (modal)
        modal->close();
      return;
    }
    if (steps.empty()) {
      poll.stop();
      return;
    }
    if (clock.elapsed() > kPatienceMs) {
      ADD_FAILURE() << "never came: " << steps.front().name;
      steps.clear();
      givenUp = true;
      return;
    }
    if (!modal || !steps.front().ready(modal))
      return;
    Step step = std::move(steps.front());
    steps.pop_front();
    clock.restart();
    // Acted on from its own event, so that a modal loop the step opens
    // does not hold up the polling.
    QTimer::singleShot(0, modal,
                       [act = std::move(step.act), modal] { act(modal); });
  }

  QTimer poll;
  QElapsedTimer clock;
  std::deque<Step> steps;
  bool givenUp = false;
};

#endif
