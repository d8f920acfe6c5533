#ifndef IMAGE_BANDPIPELINE_H
#define IMAGE_BANDPIPELINE_H

#include <functional>

// Makes the bands of a picture on several threads, between two steps on the
// calling thread that take the bands in order: a load reads each band's bytes
// before it is decoded, a save writes each band once it is encoded, and a
// load or a build shows the rows that are done.
struct BandPipeline {
  int bands = 0;
  // With 1 (or when no thread can be started) every step runs on the calling
  // thread, band after band.
  int threads = 1;
  // At most this many bands fetched and not yet delivered, so that band b
  // may use buffer b % ahead; 0 for no limit.
  int ahead = 0;
  // On the calling thread, band after band, before the band is made; may be
  // empty.
  std::function<void(int band)> fetch;
  // On a worker thread, numbered from 0 below `threads`: bands are begun in
  // order and end in any order.
  std::function<void(int band, int worker)> make;
  // On the calling thread, in order, once the band and every band before it
  // are made; false stops the run, and no band is begun after it. May be
  // empty.
  std::function<bool(int band)> deliver;

  // True when every band was delivered. What a step throws, on any thread,
  // stops the run (no band is begun after it) and is thrown again here once
  // every worker has ended.
  bool Run() const;

private:
  bool RunHere() const;
};

#endif
