// Runs the whole batch tool in-process on a command line and a folder of
// pictures, both made from the fuzzer's bytes: options from the tool's own
// vocabulary and beyond it, numbers of any size, names of files that exist,
// are missing, are odd or long, and small pictures good and bad. Whatever
// the input, the run must end with one of the tool's exit statuses and leave
// no temporary file; a single anaglyph it says it made must have the size
// the shift leaves.

#include "batch/batchmain.h"
#include "fuzz/fuzzinput.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// clang-format off
const char *const kWords[] = {
  "--dx", "--dy", "--points", "--brightness", "--colored", "--jobs", "--dir",
  "--help", "-h", "--version", "--", "--bogus", "-", "--dx=", "--jobs=2",
  "--colored=1", "--version=2", "--split", "--auto", "--auto-only",
  "--report", "json", "--verbose", "--layout", "sbs", "--method", "half",
  "--quality", "--format", "png", "--swap", "--col", "--s", "--bri",
  "--report=json", "--auto=vertical",
  "sbs-half", "over-under-half", "rows", "columns", "--glasses",
  "green-magenta", "amber-blue", "optimized", "dubois",
  "mpo", "jps", "--jps-parallel",
  "wiggle", "--frames", "--fps", "--lossless", "webp", "gif", "2.5",
};
const char *const kNames[] = {
  "a_L.tga", "a_R.tga", "b_l.TGA", "b_r.Tga", "c_L.tga", "c_R.tga", "out.tga",
  "missing.tga", "pipe_L.tga", "sub", "out", "a_3D.tga",
  "out.mpo", "out.jps",
  "out.webp", "out.gif",
};
const char *const kNumbers[] = {
  "0", "1", "-1", "+5", "005", "-0", "50", "-51", "2147483647", "-2147483648",
  "99999999999", "3,4", "1,2", "x", "", "+-1",
};
// clang-format on

template <typename T, std::size_t N> const T &Pick(const T (&table)[N], int i) {
  return table[static_cast<std::size_t>(i) % N];
}

// A small picture: mostly good 24-bit ones, sometimes of another kind or cut.
std::string Picture(FuzzInput &in) {
  const int width = 1 + in.Take() % 9;
  const int height = 1 + in.Take() % 9;
  const std::uint8_t kind = in.Take();
  std::string file(18, '\0');
  file[2] = static_cast<char>(kind % 11 == 0 ? 10 : 2);
  file[12] = static_cast<char>(width);
  file[14] = static_cast<char>(height);
  file[16] = static_cast<char>(kind % 13 == 0 ? 32 : 24);
  file[17] = static_cast<char>(kind & 0x20);
  for (int i = 0; i < 3 * width * height; ++i)
    file += static_cast<char>(in.Take() ^ i);
  if (kind % 7 == 0)
    file.resize(file.size() / 2);
  return file;
}

const std::string &Folder() {
  static const std::string &folder = []() -> const std::string & {
    // An anaglyph sent to "-" is not looked at; the tool's messages on
    // standard error are muted by the fuzzer's -close_fd_mask=2.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    return HarnessFolder("batchcli_fuzzer");
  }();
  return folder;
}

bool AnyTemporary(const std::string &folder) {
  for (const auto &entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().rfind(".", 0) == 0)
      return true;
  return false;
}

int Word(const std::string &file, std::size_t at) {
  return static_cast<std::uint8_t>(file[at]) |
         static_cast<std::uint8_t>(file[at + 1]) << 8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  FuzzInput in(data, size);
  const std::string work = Folder() + "/run";
  // Each run starts in an empty folder of its own, which also takes the
  // files that relative names on the command line make.
  fs::remove_all(work);
  fs::create_directories(work + "/in/sub");
  Require(chdir(work.c_str()) == 0);

  // The pictures, in the folder and beside it.
  for (int i = 0; i < 6; ++i) {
    const std::string picture = Picture(in);
    std::ofstream(work + "/in/" + kNames[i], std::ios::binary) << picture;
    std::ofstream(work + "/" + kNames[i], std::ios::binary) << picture;
  }
  mkfifo((work + "/in/pipe_L.tga").c_str(), 0644);

  std::vector<std::string> args{"tandem-batch"};
  const int count = in.Take() % 10;
  for (int i = 0; i < count && !in.Empty(); ++i) {
    const std::uint8_t choice = in.Take();
    switch (choice % 4) {
    case 0:
      args.push_back(Pick(kWords, in.Take()));
      break;
    case 1:
      args.push_back(Pick(kNumbers, in.Take()));
      break;
    case 2:
      args.push_back(work + "/" + Pick(kNames, in.Take()));
      break;
    default:
      args.push_back(choice & 0x80 ? work + "/in" : work + "/" + kNames[0]);
      break;
    }
  }
  // Never more workers than the fuzzing machine should take.
  args.insert(args.begin() + 1, {"--jobs", "2"});

  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int status = BatchMain(static_cast<int>(args.size()), argv.data());
  // 0 to 2 are the tool's own; the others those of a failed load, build or
  // save (10, a picture not loaded, is the window's alone).
  Require(status >= 0 && status <= 14 && status != 10);
  Require(!AnyTemporary(work));

  // A single pair that was made: LEFT RIGHT OUT are the last three.
  const auto given = [&](const char *word) {
    return std::find(args.begin(), args.end(), word) != args.end();
  };
  const bool madeOne = !given("--dir") && !given("--help") && !given("-h") &&
                       !given("--version") && !given("--auto-only");
  if (status == 0 && madeOne && args.size() >= 4) {
    const std::string &out = args.back();
    std::ifstream made(out, std::ios::binary);
    const std::string file(std::istreambuf_iterator<char>(made), {});
    if (out != "-" && file.size() >= 18)
      Require(file.size() == 18u + 3u * Word(file, 12) * Word(file, 14));
  }
  return 0;
}
