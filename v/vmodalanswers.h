#ifndef V_VMODALANSWERS_H
#define V_VMODALANSWERS_H

#include <string>
#include <vector>

// Lets tests answer the modal notices and file dialogs without a modal loop.
// While answering is on, a notice is recorded and returns at once, and a file
// dialog is recorded and takes the next queued answer (cancelled when the
// queue is empty).
class vModalAnswers {
public:
  struct FileAnswer {
    bool accept = false;
    std::string path;
    int filterIndex = -1; // the filter chosen; -1 keeps the one offered
  };
  struct FileRequest {
    bool save = false;
    std::string caption;
    std::string prefilledName;
    std::vector<std::string> filters;
    int filterIndex = 0;
  };
  struct Notice {
    std::string title;
    std::string text;
  };

  static void Enable();
  static void Disable();
  static bool Enabled();

  static void QueueFileAnswer(const FileAnswer &answer);
  static bool TakeFileAnswer(FileAnswer &answer);
  static void RecordFileRequest(const FileRequest &request);
  static void RecordNotice(const Notice &notice);

  static const std::vector<Notice> &Notices();
  static const std::vector<FileRequest> &FileRequests();
  // Forgets every recorded notice and request and every queued answer.
  static void Reset();
};

#endif
