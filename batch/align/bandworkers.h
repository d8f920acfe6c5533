#ifndef BATCH_ALIGN_BANDWORKERS_H
#define BATCH_ALIGN_BANDWORKERS_H

#include <functional>

// Splits the items 0..count-1 into contiguous bands and runs `work(begin,
// end)` on each, on up to `threads` threads at once (0: one per core), and
// returns once all are done. Bands hold at least `minimumBand` items, so
// small jobs run on fewer threads, down to the calling one alone, which also
// runs the bands for which the system gives no thread. An exception thrown
// by `work` is thrown again once all bands have ended.
void RunInBands(int count, int threads, int minimumBand,
                const std::function<void(int begin, int end)> &work);

#endif
