/*
 * Holds the switch, the queued file answers and the records of what was asked, all in one state
 * shared by the whole process. Answers leave the queue in the order they were added.
 */
#include "v/vmodalanswers.h"

#include <deque>

namespace {

struct State {
  bool enabled = false;
  std::deque<vModalAnswers::FileAnswer> answers;
  std::vector<vModalAnswers::FileRequest> requests;
  std::vector<vModalAnswers::Notice> notices;
};

// Being local to the function, the state is built on first use, so even code that runs before main
// finds it ready.
State &TheState() {
  static State state;
  return state;
}

} // namespace

void vModalAnswers::Enable() { TheState().enabled = true; }
void vModalAnswers::Disable() { TheState().enabled = false; }
bool vModalAnswers::Enabled() { return TheState().enabled; }

void vModalAnswers::QueueFileAnswer(const FileAnswer &answer) {
  TheState().answers.push_back(answer);
}

bool vModalAnswers::TakeFileAnswer(FileAnswer &answer) {
  State &state = TheState();
  // With an empty queue the caller's answer is left unchanged.
  if (state.answers.empty())
    return false;
  answer = state.answers.front();
  state.answers.pop_front();
  return true;
}

void vModalAnswers::RecordFileRequest(const FileRequest &request) {
  TheState().requests.push_back(request);
}

void vModalAnswers::RecordNotice(const Notice &notice) {
  TheState().notices.push_back(notice);
}

const std::vector<vModalAnswers::Notice> &vModalAnswers::Notices() {
  return TheState().notices;
}

const std::vector<vModalAnswers::FileRequest> &vModalAnswers::FileRequests() {
  return TheState().requests;
}

// The enabled switch keeps its setting. References obtained earlier from Notices() or
// FileRequests() stay valid and now show empty lists.
void vModalAnswers::Reset() {
  State &state = TheState();
  state.answers.clear();
  state.requests.clear();
  state.notices.clear();
}
