#ifndef BATCH_ALIGN_ROWWINDOW_H
#define BATCH_ALIGN_ROWWINDOW_H

#include "batch/align/leftwarp.h"
#include "batch/eyerows.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A window of an eye's rows that slides down the eye as its rows are asked
// for, by several threads at once: each row is read once into it, while
// the window holds at most `capacity` rows. Rows are let go from the top
// only once no one is using them; a thread that asks for rows already let
// go (it fell behind the others by more than the window) reads them for
// itself.
class RowWindow {
public:
  // Throws std::bad_alloc without the memory for the window.
  RowWindow(const EyeRows &eye, int capacity);

  // Calls `use` with the rows `range` (at most `capacity` of them) while
  // they are held.
  void With(const RowRange &range,
            const std::function<void(const SourceRows &)> &use);

private:
  std::uint8_t *Slot(int row) {
    return store.get() + std::size_t(row % capacity) * rowBytes;
  }
  // Reads the rows the caller claimed, [from, to), into their slots.
  void Load(int from, int to);
  bool Ready(const RowRange &range) const;
  // The rows of `range` read into room of the caller's own.
  void Alone(const RowRange &range,
             const std::function<void(const SourceRows &)> &use) const;

  const EyeRows &eye;
  const int capacity;
  const std::size_t rowBytes;
  std::unique_ptr<std::uint8_t[]> store;
  // Per slot: whether its row has been read.
  std::vector<std::uint8_t> loaded;
  std::mutex lock;
  std::condition_variable changed;
  // The rows held or being read are [first, end).
  int first = 0;
  int end = 0;
  // The first row of each use under way.
  std::vector<int> inUse;
};

#endif
