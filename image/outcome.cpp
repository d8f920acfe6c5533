/*
 * Keeps one table that ties each outcome to its operation, return code, notice and batch status,
 * and searches it in both directions. Callers get pointers or references into the constant table,
 * which stay valid for the whole run. The success row must stay first, since the fallbacks and the
 * range of failures rest on it.
 */
#include "image/outcome.h"

#include <iterator>

namespace {

// clang-format off
constexpr OutcomeInfo kOutcomes[] = {
  // outcome                    operation          code  notice                            batch  batch meaning
  {Outcome::kOk,                Operation::kAny,   0,    nullptr,                          0,     "every anaglyph was made"},
  {Outcome::kCannotOpen,        Operation::kLoad,  1,    nullptr,                          3,     "a file or folder cannot be opened"},
  {Outcome::kNotTrueColor,      Operation::kLoad,  2,    "TGA NOT RGB True Color!!!",      4,     "a picture is not uncompressed true colour"},
  {Outcome::kNot24Bit,          Operation::kLoad,  3,    "3TGA not 24 bit !!!",            5,     "a picture is not 24 bits per pixel"},
  {Outcome::kSizeNotSupported,  Operation::kLoad,  4,    "TGA size not supported!!!",      6,     "a picture's size is not supported"},
  {Outcome::kSizesDiffer,       Operation::kBuild, 1,    "Left & Right not same size!!!",  7,     "the two pictures differ in size"},
  {Outcome::kNotLoaded,         Operation::kBuild, 2,    "Left or Right not loaded!!!",    10,    nullptr},
  {Outcome::kCannotCreate,      Operation::kSave,  1,    "Fill not Made!!!",               8,     "the anaglyph file cannot be created"},
  {Outcome::kWriteFailed,       Operation::kSave,  2,    "Error in data!!!",               9,     "writing the anaglyph failed, or the shift leaves no overlap"},
  {Outcome::kUnknownFormat,     Operation::kAny,   -1,   "not a TGA, JPEG, PNG or MPO picture", 11, "a file is not a picture of a known format"},
  {Outcome::kCorrupt,           Operation::kAny,   -1,   "cannot be decoded",              12,    "a picture file is damaged or cut short"},
  {Outcome::kOnePicture,        Operation::kAny,   -1,   "holds one picture, not a stereo pair", 13, "a stereo file holds one picture only"},
  {Outcome::kCmyk,              Operation::kAny,   -1,   "a CMYK JPEG, only RGB and grey pictures can be read", 14, "a JPEG picture is in CMYK"},
};
// clang-format on

} // namespace

// An outcome without a row gets the success row, so a new failure needs a row of its own or it
// would be reported with code 0.
const OutcomeInfo &InfoOf(Outcome outcome) {
  for (const OutcomeInfo &info : kOutcomes)
    if (info.outcome == outcome)
      return info;
  return kOutcomes[0];
}

// The same code means different things by operation: 2 is kNotTrueColor for kLoad but kWriteFailed
// for kSave. Rows under kAny match only when kAny itself is asked for.
Outcome OutcomeOf(Operation operation, int code) {
  for (const OutcomeInfo &info : kOutcomes)
    if (info.operation == operation && info.code == code)
      return info.outcome;
  return Outcome::kOk;
}

// Steps over the first row, kOk, so the range holds failures only.
const OutcomeInfo *BeginFailures() { return std::begin(kOutcomes) + 1; }
const OutcomeInfo *EndFailures() { return std::end(kOutcomes); }
