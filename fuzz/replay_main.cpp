// Replays saved fuzzer inputs through a harness outside libFuzzer, so that the
// ordinary and the sanitizer builds run every seed and every crash found.
//
//   replay PATH... [--if-present PATH...]
//
// Each PATH is a file or a folder read recursively. A PATH that does not exist
// is an error, except after --if-present. Each input is read into a buffer of
// exactly its size, so that the sanitizer sees a read past its end.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size);

namespace {

namespace fs = std::filesystem;

bool Replay(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return false;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const auto input = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), input.get());
  const int result = LLVMFuzzerTestOneInput(input.get(), bytes.size());
  // -1 is a harness's way to keep an input out of the corpus.
  if (result != 0 && result != -1) {
    std::fprintf(stderr, "%s: the harness returned %d\n", file.c_str(), result);
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  bool optional = false;
  int replayed = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const fs::path path = argv[i];
    if (path == "--if-present") {
      optional = true;
      continue;
    }
    if (!fs::exists(path)) {
      if (!optional) {
        std::fprintf(stderr, "no such file or folder: %s\n", path.c_str());
        ok = false;
      }
      continue;
    }
    std::vector<fs::path> files;
    if (fs::is_directory(path)) {
      for (const auto &entry : fs::recursive_directory_iterator(path))
        if (entry.is_regular_file())
          files.push_back(entry.path());
    } else {
      files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
      ok = Replay(file) && ok;
      ++replayed;
    }
  }
  std::printf("replayed %d inputs\n", replayed);
  if (replayed == 0) {
    std::fprintf(stderr, "nothing to replay\n");
    return 1;
  }
  return ok ? 0 : 1;
}
