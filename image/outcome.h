#ifndef IMAGE_OUTCOME_H
#define IMAGE_OUTCOME_H

// What loading a picture, building the anaglyph or saving it came to. The
// window shows each failure as a notice; the batch tool prints the same text
// and ends with the failure's own exit status.
enum class Outcome : int {
  kOk,
  kCannotOpen,
  kNotTrueColor,
  kNot24Bit,
  kSizeNotSupported,
  kSizesDiffer,
  kNotLoaded,
  kCannotCreate,
  kWriteFailed,
  // Only the batch tool, which reads other formats, meets these.
  kUnknownFormat,
  kCorrupt,
  kOnePicture,
  kCmyk,
};

// Which operation an outcome belongs to: its code is the small number that
// operation returns (0 for success).
enum class Operation : int { kAny, kLoad, kBuild, kSave };

struct OutcomeInfo {
  Outcome outcome;
  Operation operation;
  int code;
  // The window's notice; null for a file that cannot be opened, whose notice
  // is the file's own name.
  const char *notice;
  int batchStatus;
  // What the batch tool's usage says of its status; null where the batch
  // tool cannot meet it.
  const char *batchMeaning;
};

const OutcomeInfo &InfoOf(Outcome outcome);
// The outcome that `operation` means by `code`; kOk for 0 or a code it never
// returns.
Outcome OutcomeOf(Operation operation, int code);
inline int CodeOf(Outcome outcome) { return InfoOf(outcome).code; }

// Every failure, in the order of the table.
const OutcomeInfo *BeginFailures();
const OutcomeInfo *EndFailures();

#endif
