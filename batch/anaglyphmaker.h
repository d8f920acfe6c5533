#ifndef BATCH_ANAGLYPHMAKER_H
#define BATCH_ANAGLYPHMAKER_H

#include "image/lrmemorydc.h"
#include "image/outcome.h"
#include "image/tgaheader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MemoryBudget;
class TgaFileReader;

// The settings of every anaglyph a run makes.
struct AnaglyphSettings {
  int dx = 0;
  int dy = 0;
  int brightness = 0;
  bool colored = false;
};

// What making one anaglyph came to.
struct PairOutcome {
  Outcome outcome = Outcome::kOk;
  // The file or files the failure concerns; empty on success.
  std::string files;
  // What the batch tool says of the failure, where it can say more than the
  // window's notice.
  std::string detail;
  // What went oddly without stopping the anaglyph.
  std::vector<std::string> warnings;

  int Status() const { return InfoOf(outcome).batchStatus; }
  // The detail, else the window's notice for the failure; a file that
  // cannot be opened is said to be so.
  std::string Message() const;
};

// Makes anaglyph files the way the window does for "Left Eye", "Right Eye",
// "Zeb 3D" and "Save 3d ", with no display. It keeps its three canvases from
// one pair to the next, so that pairs of one size cost no new memory. With a
// budget, it takes the memory for its canvases from it first.
class AnaglyphMaker {
public:
  explicit AnaglyphMaker(const AnaglyphSettings &settings,
                         MemoryBudget *budget = nullptr)
      : settings(settings), budget(budget) {}
  ~AnaglyphMaker();
  AnaglyphMaker(const AnaglyphMaker &) = delete;
  AnaglyphMaker &operator=(const AnaglyphMaker &) = delete;

  // OUT "-" is the standard output.
  PairOutcome Make(const std::string &leftPath, const std::string &rightPath,
                   const std::string &outPath);

private:
  PairOutcome MakeOrThrow(const std::string &leftPath,
                          const std::string &rightPath,
                          const std::string &outPath);
  bool HoldMemoryFor(std::uint64_t bytes);
  void ReleaseMemory();

  AnaglyphSettings settings;
  MemoryBudget *budget;
  std::uint64_t held = 0;
  std::unique_ptr<LRMemoryDC> leftCanvas;
  std::unique_ptr<LRMemoryDC> rightCanvas;
  std::unique_ptr<LRMemoryDC> anaglyphCanvas;
};

#endif
