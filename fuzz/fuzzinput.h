#ifndef FUZZ_FUZZINPUT_H
#define FUZZ_FUZZINPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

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

// A folder of the harness's own in the temporary directory ($TMPDIR, else
// /tmp), made on first use and removed with all it holds when the process
// ends normally, so that runs and replays leave nothing behind.
inline const std::string &HarnessFolder(const char *prefix) {
  struct Scratch {
    std::string path;
    explicit Scratch(const char *prefix) {
      const char *tmp = std::getenv("TMPDIR");
      std::string pattern =
          std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
      Require(mkdtemp(pattern.data()) != nullptr);
      path = pattern;
    }
    ~Scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Scratch folder(prefix);
  return folder.path;
}

#endif
