#ifndef FUZZ_FUZZINPUT_H
#define FUZZ_FUZZINPUT_H

#include <cstddef>
#include <cstdint>

// What every harness checks with: a check that fails stops the run there,
// so the fuzzer keeps the input.
inline void Require(bool holds) {
  if (!holds)
    __builtin_trap();
}

// The fuzzer's bytes taken front to back, 0 once they are used up, for
// harnesses that build their inputs from them.
class FuzzInput {
public:
  FuzzInput(const std::uint8_t *data, std::size_t size)
      : next(data), end(data + size) {}
  bool Empty() const { return next >= end; }
  std::uint8_t Take() { return next < end ? *next++ : 0; }
  std::uint16_t Take16() {
    const std::uint8_t low = Take();
    return static_cast<std::uint16_t>(low | Take() << 8);
  }

private:
  const std::uint8_t *next;
  const std::uint8_t *end;
};

#endif
