/*
 * Shares a ring of rows between threads: row r lives in slot r % capacity, and one mutex guards
 * the bounds, the loaded flags and the uses under way. With claims missing rows under the lock,
 * but reads them and runs the callback outside it.
 */
#include "batch/align/rowwindow.h"

#include <algorithm>
#include <cstring>
#include <memory>

// Slot takes row numbers modulo the capacity, so it must be at least 1.
RowWindow::RowWindow(const EyeRows &eye, int capacity)
    : eye(eye), capacity(std::max(capacity, 1)),
      rowBytes(3 * static_cast<std::size_t>(eye.Width())),
      store(std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes *
                                                           this->capacity)),
      loaded(this->capacity, 0) {}

void RowWindow::Load(int from, int to) {
  for (int row = from; row < to; ++row) {
    std::uint8_t *slot = Slot(row);
    // Row may hand back a pointer other than the slot; the row is then copied in.
    if (const std::uint8_t *read = eye.Row(row, slot); read != slot)
      std::memcpy(slot, read, rowBytes);
  }
}

bool RowWindow::Ready(const RowRange &range) const {
  for (int row = range.first; row <= range.last; ++row)
    if (!loaded[row % capacity])
      return false;
  return true;
}

void RowWindow::Alone(
    const RowRange &range,
    const std::function<void(const SourceRows &)> &use) const {

  const int count = range.last - range.first + 1;
  std::vector<std::uint8_t> rows(rowBytes * count);
  std::vector<const std::uint8_t *> at(count);
  for (int i = 0; i < count; ++i) {
    std::uint8_t *room = rows.data() + rowBytes * i;
    at[i] = eye.Row(range.first + i, room);
  }
  use({at.data(), range.first});
}

void RowWindow::With(const RowRange &range,
                     const std::function<void(const SourceRows &)> &use) {
  // A longer range would put two of its rows in one slot.
  if (range.last - range.first + 1 > capacity) {
    Alone(range, use);
    return;
  }
  std::vector<const std::uint8_t *> at(range.last - range.first + 1);
  std::unique_lock<std::mutex> hold(lock);
  for (;;) {
    if (range.first < first) {
      hold.unlock();
      Alone(range, use);
      return;
    }
    if (range.last < end) {
      if (Ready(range))
        break;
      changed.wait(hold);
      continue;
    }
    // Room for the rows up to range.last: the rows above it let go, but
    // none that a use under way holds or that is still being read.
    const int needed = range.last - capacity + 1;
    // With capacity 4 and rows 3 to 5 asked for, needed is 2, so rows 0 and 1 must go.
    if (needed > first) {
      int keep = range.first;
      for (const int held : inUse)
        keep = std::min(keep, held);
      for (int row = first; row < std::min(end, needed); ++row)
        if (!loaded[row % capacity]) {
          keep = std::min(keep, row);
          break;
        }
      if (needed > keep) {
        changed.wait(hold);
        continue;
      }
      for (int row = first; row < std::min(end, needed); ++row)
        loaded[row % capacity] = 0;
      first = needed;
    }
    // After a jump past end, the skipped rows are never read.
    const int from = std::max(end, first);
    const int to = range.last + 1;
    // Moved before unlocking, so that other threads wait for these rows instead of reading them
    // again.
    end = to;
    hold.unlock();
    Load(from, to);
    hold.lock();
    for (int row = from; row < to; ++row)
      loaded[row % capacity] = 1;
    changed.notify_all();
  }
  // Registered under the same hold of the lock that found the rows ready, so none can be let go in
  // between.
  inUse.push_back(range.first);
  hold.unlock();
  for (int row = range.first; row <= range.last; ++row)
    at[row - range.first] = Slot(row);
  use({at.data(), range.first});
  hold.lock();
  // Removes one entry only, since another thread may hold a range with the same first row.
  inUse.erase(std::find(inUse.begin(), inUse.end(), range.first));
  changed.notify_all();
}
