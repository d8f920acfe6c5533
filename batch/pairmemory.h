#ifndef BATCH_PAIRMEMORY_H
#define BATCH_PAIRMEMORY_H

#include <cstdint>
#include <string>
#include <vector>

// The memory that making one pair takes, stage by stage, each stage's needs
// in the order they are taken: what the budget must hold for the pair, and
// which need does not fit when it holds less.
class PairMemory {
public:
  enum Stage {
    // The files read whole and their pictures decoded.
    kDecoding,
    // The decoded eyes, with what lining them up and composing the picture
    // to write take besides.
    kMaking,
    // The picture written, and what its encoder takes.
    kEncoding,
  };

  // A need of `bytes` and how a shortage of it is told: the files it
  // concerns, as QuotedName gives them, and what the tool says of it.
  struct Need {
    Stage stage;
    std::uint64_t bytes;
    std::string files;
    std::string detail;
  };

  void Add(Stage stage, std::uint64_t bytes, std::string files,
           std::string detail);
  // The most that any stage from `first` on holds at once.
  std::uint64_t From(Stage first = kDecoding) const;
  // The first need that takes its stage past `available`; null when every
  // stage fits.
  const Need *FirstBeyond(std::uint64_t available) const;

private:
  std::vector<Need> needs;
};

#endif
