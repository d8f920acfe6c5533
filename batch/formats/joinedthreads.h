#ifndef BATCH_FORMATS_JOINEDTHREADS_H
#define BATCH_FORMATS_JOINEDTHREADS_H

#include <exception>
#include <functional>
#include <thread>
#include <vector>

// Threads joined when they go, also when what made them ends in an
// exception.
class JoinedThreads {
public:
  JoinedThreads() = default;
  JoinedThreads(const JoinedThreads &) = delete;
  JoinedThreads &operator=(const JoinedThreads &) = delete;
  ~JoinedThreads() { Join(); }

  // `work` on a thread of its own, or on this one when no thread can be
  // started now.
  void Run(const std::function<void()> &work) {
    try {
      threads.emplace_back(work);
    } catch (const std::exception &) {
      work();
    }
  }
  void Join() {
    for (std::thread &thread : threads)
      thread.join();
    threads.clear();
  }

private:
  std::vector<std::thread> threads;
};

#endif
