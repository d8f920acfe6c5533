// Times tandem-batch, each run a fresh process, against what the machine
// itself costs for the same bytes:
//  - one pair of 6000 x 4000 and of 12000 x 8000, coloured and monochrome,
//    against the durable floor (reading both inputs, writing the output and
//    syncing it; also without the sync) and FFmpeg's stereo3d filter, with
//    the peak memory of each run;
//  - --dir on 15 pairs of 6000 x 4000 on a memory file system, with one job
//    and one job per core, against the same bytes read and written by plain
//    threads (the memory-bandwidth bound).
// Every file written is checked byte for byte against the window's path: the
// canvases of TgaFileReader, AnaglyphComposer and TgaFileWriter.

#include "anaglyph/anaglyphcomposer.h"
#include "bench/benchsupport.h"
#include "image/lrmemorydc.h"
#include "image/tgacodec.h"
#include "image/tgafilereader.h"
#include "image/tgafilewriter.h"
#include "platform/memorybytesink.h"
#include "platform/usableprocessors.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Buffer size, 1 MiB, of the floor's plain reads and writes and of the byte comparison in
// SameBytes.
constexpr std::size_t kPiece = 1 << 20;
// The shift of every pair: the anaglyph is cropped by 12 columns, 3 rows.
constexpr int kDx = 12;
// WritePair builds the offset into the pictures and the programs get it as options. A 6000 x 4000
// pair gives an anaglyph of 5988 x 3997, because the crop takes the absolute value of both shifts.
constexpr int kDy = -3;

// Ends the process with status 1. The bench functions delete their folder as their last step
// before printing, so after a mismatch the files compared are still there to look at.
[[noreturn]] void Fail(const std::string &message) {
  std::fprintf(stderr, "pipeline_bench: %s\n", message.c_str());
  std::exit(1);
}

// A scene of gradients and per-pixel noise seen from (shiftX, shiftY), as an
// uncompressed 24-bit file stored bottom row first, written row by row.
void WriteEye(const std::string &path, int width, int height, int shiftX,
              int shiftY) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (!file)
    Fail("cannot write " + path);
  std::uint8_t head[kTgaHeaderSize] = {};
  // Type 2 is uncompressed true colour. Bytes left at zero matter too: no identification field, no
  // colour map, and a descriptor that means bottom row first, which the loop below must match.
  head[2] = 2;
  // Width and height are 16-bit little-endian: 6000 is 0x1770, stored as 0x70 then 0x17. A side
  // above 65535 would lose its high bits.
  head[12] = static_cast<std::uint8_t>(width);
  head[13] = static_cast<std::uint8_t>(width >> 8);
  head[14] = static_cast<std::uint8_t>(height);
  head[15] = static_cast<std::uint8_t>(height >> 8);
  head[16] = 24;
  std::fwrite(head, 1, sizeof head, file);
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(width));
  for (int stored = 0; stored < height; ++stored) {
    // The first stored row is the bottom of the picture: with height 4000 and no shift, stored row
    // 0 gets y = 3999.
    const int y = height - 1 - stored + shiftY;
    for (int column = 0; column < width; ++column) {
      const int x = column + shiftX;
      // Hashed from scene coordinates, not from the pixel's place in the file, so a scene point
      // has the same noise in both eyes. The unsigned products wrap, which also makes negative
      // coordinates well defined; the top 8 bits are kept, 0 to 255.
      const std::uint32_t noise =
          (static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
           static_cast<std::uint32_t>(y) * 0x85EBCA77u) >>
          24;
      // Pixels are stored blue, green, red. The sums may pass 255 and wrap in the cast, which is
      // harmless here: the same coordinates give the same byte in either eye.
      row[3 * column] = static_cast<std::uint8_t>((x / 7 + y / 5) * 3 + noise);
      row[3 * column + 1] =
          static_cast<std::uint8_t>(y * 255 / height + (noise & 15));
      row[3 * column + 2] =
          static_cast<std::uint8_t>(x * 255 / width + (noise >> 4));
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
  if (std::fclose(file) != 0)
    Fail("cannot write " + path);
}

// Column c of the left eye shows the same scene column as column c + 12 of the right one, and row
// r of the right eye the same scene row as row r + 3 of the left. `shift` moves both eyes
// together, so pairs with different shifts differ in content but keep their offset.
void WritePair(const std::string &stem, int width, int height, int shift) {
  WriteEye(stem + "_L.tga", width, height, shift, 0);
  WriteEye(stem + "_R.tga", width, height, shift - kDx, -kDy);
}

// Writes at `out` the anaglyph file the window's "Save 3d " writes of the
// pair. It runs in a process of its own, so that its three canvases do not
// count in the peak memory of the programs the bench starts later.
void WindowChild(const std::string &left, const std::string &right,
                 const std::string &out, bool colored) {
  TgaFileReader leftFile, rightFile;
  std::unique_ptr<LRMemoryDC> leftCanvas, rightCanvas;
  if (leftFile.Open(left.c_str()) != Outcome::kOk ||
      leftFile.ReadPicture(leftCanvas, CanvasReuse::kReleaseFirst) !=
          Outcome::kOk ||
      rightFile.Open(right.c_str()) != Outcome::kOk ||
      rightFile.ReadPicture(rightCanvas, CanvasReuse::kReleaseFirst) !=
          Outcome::kOk)
    Fail("the window's path cannot read " + left);
  const AnaglyphComposer composer{AnaglyphComposer::RowFor(colored ? 1 : 0),
                                  kDx, kDy, 0};
  // The canvas has the full size of the right picture; the shift is handed to the writer again,
  // along with the right file's header.
  LRMemoryDC anaglyph(rightCanvas->Width(), rightCanvas->Height());
  composer.Compose(*leftCanvas, *rightCanvas, anaglyph);
  MemoryByteSink sink;
  const TgaFileWriter writer{rightFile.Header(), kDx, kDy};
  if (writer.Write(sink, anaglyph) != Outcome::kOk)
    Fail("the window's path cannot write the anaglyph");
  std::FILE *file = std::fopen(out.c_str(), "wb");
  if (!file ||
      std::fwrite(sink.bytes.data(), 1, sink.bytes.size(), file) !=
          sink.bytes.size() ||
      std::fclose(file) != 0)
    Fail("cannot write " + out);
}

// An uncompressed 24-bit TGA file, read a row at a time.
struct TgaRows {
  explicit TgaRows(const std::string &path) : fd(open(path.c_str(), O_RDONLY)) {
    // When the file cannot be opened, is too short for a header or is of another kind, width stays
    // 0; SamePixels takes that as unreadable.
    std::uint8_t head[kTgaHeaderSize];
    if (fd < 0 || pread(fd, head, sizeof head, 0) != sizeof head ||
        head[2] != 2 || head[16] != 24)
      return;
    width = head[12] | head[13] << 8;
    height = head[14] | head[15] << 8;
    // Bit 5 of the descriptor is set when the top row is stored first.
    topFirst = head[17] & 0x20;
    // The pixels follow the optional identification field, whose length is byte 0.
    start = kTgaHeaderSize + head[0];
  }
  ~TgaRows() {
    if (fd >= 0)
      close(fd);
  }
  // Row y, 0 being the top.
  bool Row(int y, std::vector<char> &out) const {
    // Rows have no padding: a width of 5988 takes 17964 bytes.
    const std::size_t bytes = 3 * static_cast<std::size_t>(width);
    out.resize(bytes);
    // In a bottom-first file of 3997 rows, the top row, y = 0, is stored row 3996.
    const int stored = topFirst ? y : height - 1 - y;
    // pread takes its own offset and leaves the file position alone, so rows can be asked for in
    // any order. A short read counts as failure.
    return pread(fd, out.data(), bytes,
                 static_cast<off_t>(start + bytes * stored)) ==
           static_cast<ssize_t>(bytes);
  }
  int fd;
  int width = 0;
  int height = 0;
  bool topFirst = false;
  std::size_t start = 0;
};

// The two files hold the same picture, whatever their row orders.
bool SamePixels(const std::string &a, const std::string &b) {
  const TgaRows x(a), y(b);
  // Two unreadable files both have width 0 and must not pass as equal.
  if (x.width == 0 || x.width != y.width || x.height != y.height)
    return false;
  std::vector<char> rowX, rowY;
  for (int row = 0; row < x.height; ++row)
    if (!x.Row(row, rowX) || !y.Row(row, rowY) || rowX != rowY)
      return false;
  return true;
}

// The path of the running executable, whatever argv[0] or the working directory is, so that the
// bench can start itself again in one of its child modes.
std::string Self() { return std::filesystem::read_symlink("/proc/self/exe"); }

// The floor of one pair: both inputs read through a small buffer, as cat
// does, and the output's bytes written, synced when asked.
void FloorChild(const std::string &left, const std::string &right,
                const std::string &out, std::uint64_t bytes, bool sync) {
  // The inputs overwrite the filler and the output is written from whatever the buffer then holds:
  // only the amount of data matters to the floor.
  std::vector<char> buffer(kPiece, 'x');
  for (const std::string *input : {&left, &right}) {
    const int fd = open(input->c_str(), O_RDONLY);
    if (fd < 0)
      Fail("cannot read " + *input);
    // The data is dropped; the cost of reading it is what is measured.
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
    close(fd);
  }
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0)
    Fail("cannot write " + out);
  // Counts the bytes still to write; inside the loop the name hides the path `left`. For a
  // 24-megapixel pair this makes 68 full pieces and a last one of about half a megabyte.
  for (std::uint64_t left = bytes; left > 0;) {
    const std::size_t size = std::min<std::uint64_t>(left, buffer.size());
    // A short write is treated as an error, not continued.
    if (write(fd, buffer.data(), size) != static_cast<ssize_t>(size))
      Fail("cannot write " + out);
    left -= size;
  }
  // The sync happens inside the timed process, so the wait for the disk is part of its figure.
  if ((sync && fdatasync(fd) != 0) || close(fd) != 0)
    Fail("cannot sync " + out);
}

// The memory-bandwidth bound of a folder run: `threads` threads take the
// pairs in turn and read both inputs and write (and sync) an output of the
// anaglyph's size, with no work between.
void StreamChild(const std::string &in, const std::string &out, int pairs,
                 std::uint64_t bytes, int threads) {
  // The folder run deletes the output folder before each timing, so it has to be made anew here.
  std::filesystem::create_directories(out);
  // Shared by the threads: the atomic increment hands out each index once, so no two threads write
  // the same output, and a thread that finishes early takes the next pair. Threads stop when they
  // draw an index of `pairs` or more.
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int i = next++; i < pairs; i = next++) {
      const std::string name = "/pair" + std::to_string(i);
      FloorChild(in + name + "_L.tga", in + name + "_R.tga",
                 out + name + "_3D.tga", bytes, true);
    }
  };
  // The destructor of jthread joins. Declared after `next` and `work`, the vector is destroyed
  // before them, so the threads are done before what they refer to goes away, and the function
  // returns only when the outputs are written.
  std::vector<std::jthread> workers;
  for (int i = 0; i < threads; ++i)
    workers.emplace_back(work);
}

// Samples of one program, one entry per run. At least one run must be added before the figures are
// asked for, since Peak dereferences the largest element; Parse keeps the rounds at 1 or more for
// this.
struct Figures {
  std::vector<double> seconds;
  std::vector<double> peaks;
  void Add(const ProcessRun &run) {
    seconds.push_back(run.seconds);
    peaks.push_back(run.peakMiB);
  }
  double Median() const { return SpreadOf(seconds).median; }
  double Low() const { return SpreadOf(seconds).low; }
  double High() const { return SpreadOf(seconds).high; }
  // The worst run, not the median: a memory claim has to hold for every round.
  double Peak() const { return *std::max_element(peaks.begin(), peaks.end()); }
};

void PrintRow(const std::string &name, const Figures &f) {
  std::printf("  %-34s %8.3f s  [%.3f .. %.3f]  peak %7.1f MiB\n", name.c_str(),
              f.Median(), f.Low(), f.High(), f.Peak());
}

bool SameBytes(const std::string &path, const std::string &other) {
  std::FILE *a = std::fopen(path.c_str(), "rb");
  std::FILE *b = std::fopen(other.c_str(), "rb");
  // A file that cannot be opened makes the answer false, so an output that was never written is
  // reported as a mismatch.
  bool same = a && b;
  std::vector<char> x(kPiece), y(kPiece);
  while (same) {
    const std::size_t got = std::fread(x.data(), 1, x.size(), a);
    // The counts are compared first, so memcmp looks only at bytes both reads delivered. A longer
    // second file shows up here as well, even when the first ends exactly on a piece: the next
    // round then reads 0 bytes against more.
    same = std::fread(y.data(), 1, y.size(), b) == got &&
           std::memcmp(x.data(), y.data(), got) == 0;
    // A piece that is not full is the last one.
    if (got < x.size())
      break;
  }
  for (std::FILE *file : {a, b})
    if (file)
      std::fclose(file);
  return same;
}

// Has to run straight after the timing it checks, because the next timing deletes the output.
void CheckFile(const std::string &path, const std::string &expected,
               const std::string &what) {
  if (!SameBytes(path, expected))
    Fail("MISMATCH: " + what + " wrote " + path +
         ", which differs from the window's file " + expected);
}

// The window's file of the pair, written at `out` by a child process.
void WriteWindowFile(const std::string &left, const std::string &right,
                     const std::string &out, bool colored) {
  // The mode and the number of arguments must agree with what main tests for, here 6 with the
  // program's name.
  RunFresh(
      {Self(), "--window", left, right, out, colored ? "colored" : "gray"});
}

// Peak resident size of the bench itself, from Linux's VmHWM line, which counts in kB: 5120 gives
// 5.0 MiB. Returns 0 when the status file cannot be read.
double OwnPeakMiB() {
  std::FILE *status = std::fopen("/proc/self/status", "r");
  char line[256];
  double peak = 0;
  while (status && std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "VmHWM:", 6) == 0)
      peak = std::atof(line + 6) / 1024;
  if (status)
    std::fclose(status);
  return peak;
}

// Flushes the whole file system that holds the folder, so that data left over from writing the
// pair or from the previous run is not written back during the next timing. If the folder cannot
// be opened, the flush is skipped.
void SyncFolder(const std::string &folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    syncfs(fd);
    close(fd);
  }
}

struct Options {
  int rounds = 7;
  std::string disk = std::filesystem::temp_directory_path();
  std::string memory = "/dev/shm";
  // Path of another tandem-batch to compare with; empty leaves those timings and ratios out.
  std::string before;
  std::vector<int> megapixels = {24, 96};
  int pairs = 15;
  bool folder = true;
  bool single = true;
  bool ffmpeg = true;
};

Options Parse(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches none of the branches below and ends in
    // the usage message.
    const bool more = i + 1 < argc;
    // atoi gives 0 for text that is not a number, and the lower limit of 1 then applies, here and
    // for --pairs. Later code divides by medians and needs at least one sample.
    if (arg == "--rounds" && more)
      o.rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--dir" && more)
      o.disk = argv[++i];
    else if (arg == "--shm" && more)
      o.memory = argv[++i];
    else if (arg == "--before" && more)
      o.before = argv[++i];
    else if (arg == "--pairs" && more)
      o.pairs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--only" && more) {
      const std::string only = argv[++i];
      // Cleared first, so that "dir" leaves no single-pair sizes; "24" or "96" puts its one size
      // back and switches the folder run off.
      o.megapixels.clear();
      if (only == "24" || only == "96")
        o.megapixels = {std::stoi(only)};
      o.folder = only == "dir";
      o.single = only != "dir";
    } else if (arg == "--no-ffmpeg")
      o.ffmpeg = false;
    else
      Fail("usage: pipeline_bench [--rounds N] [--dir TEMPDIR] [--shm DIR]\n"
           "                      [--before TANDEM_BATCH] [--pairs N]\n"
           "                      [--only 24|96|dir] [--no-ffmpeg]");
  }
  return o;
}

// Writes the pair, times every program in turn on it, and prints ratios of medians. A size other
// than 96 is run as 6000 x 4000.
void BenchOnePair(const Options &o, int megapixels) {
  const int width = megapixels == 96 ? 12000 : 6000;
  const int height = megapixels == 96 ? 8000 : 4000;
  // The process id keeps two benches running at once out of each other's files.
  const std::string folder =
      o.disk + "/pipeline_bench." + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const std::string stem = folder + "/pair";
  WritePair(stem, width, height, 0);
  const std::string left = stem + "_L.tga";
  const std::string right = stem + "_R.tga";
  const std::string out = folder + "/out.tga";
  const std::uint64_t inBytes = 2 * (kTgaHeaderSize + 3ull * width * height);
  // The exact size of the anaglyph file, so that the floor writes as much as tandem-batch: 3 x
  // 5988 x 3997 = 71,802,108 bytes plus the header at 24 megapixels. 3ull makes the product
  // 64-bit.
  const std::uint64_t outBytes = kTgaHeaderSize + 3ull *
                                                      (width - std::abs(kDx)) *
                                                      (height - std::abs(kDy));
  const bool ffmpeg = o.ffmpeg && HaveProgram("ffmpeg");

  std::printf("\none pair, %d x %d (%d MP), in %s; %d cores usable\n", width,
              height, megapixels, folder.c_str(), UsableProcessors());
  std::map<std::string, Figures> figures;
  std::vector<std::string> order;
  // Runs one program once and files its figures under `name`. The old output is removed first, so
  // that a program that writes nothing cannot pass the check with its predecessor's file.
  const auto time = [&](const std::string &name,
                        const std::vector<std::string> &args) {
    std::filesystem::remove(out);
    SyncFolder(folder);
    // The map sorts by name, so the order of first use is kept apart for printing. The test must
    // come before figures[name], which creates the entry.
    if (figures.find(name) == figures.end())
      order.push_back(name);
    figures[name].Add(RunFresh(args));
  };
  for (const bool colored : {true, false}) {
    const std::string kind = colored ? "coloured" : "monochrome";
    const std::string expected = folder + "/window_" + kind + ".tga";
    // Made once per kind and outside the timings; all rounds are compared with it.
    WriteWindowFile(left, right, expected, colored);
    std::vector<std::string> batch = {TANDEM_BATCH, "--dx", std::to_string(kDx),
                                      "--dy", std::to_string(kDy)};
    if (colored)
      batch.push_back("--colored");
    batch.insert(batch.end(), {left, right, out});
    // Same arguments, other program. With no earlier build the first element is empty, and the
    // list is never run.
    std::vector<std::string> before = batch;
    before[0] = o.before;
    // The programs take turns within a round, so a slow spell of the machine falls on all of them
    // rather than on one.
    for (int round = 0; round < o.rounds; ++round) {
      // The floor does not depend on colour, so it is timed in the coloured pass and serves both
      // kinds.
      if (colored) {
        time("floor, no sync", {Self(), "--floor", left, right, out,
                                std::to_string(outBytes), "nosync"});
        time("floor, fdatasync", {Self(), "--floor", left, right, out,
                                  std::to_string(outBytes), "sync"});
      }
      time("tandem-batch " + kind, batch);
      CheckFile(out, expected, "tandem-batch");
      if (!o.before.empty()) {
        time("before: tandem-batch " + kind, before);
        CheckFile(out, expected, "the earlier tandem-batch");
      }
      if (ffmpeg) {
        time("FFmpeg stereo3d " + std::string(colored ? "arcc" : "arcg"),
             FfmpegAnaglyphArgs(left, right, out, width, height, kDx, kDy,
                                colored));
        // FFmpeg's grey is another formula than ours; its colour is ours.
        if (colored && !SamePixels(out, expected))
          Fail("MISMATCH: FFmpeg's coloured anaglyph differs from ours");
      }
    }
  }
  // Safe to delete before printing, because the report needs only the figures in memory.
  std::filesystem::remove_all(folder);

  std::printf("median of %d fresh processes each, [lowest .. highest], peak "
              "resident size\n",
              o.rounds);
  for (const std::string &name : order)
    PrintRow(name, figures[name]);
  std::printf("  every output file equals the window's, byte for byte%s\n",
              ffmpeg ? "; FFmpeg's arcc pixels equal ours" : "");
  std::printf("  (a child's peak includes the %.1f MiB of the bench that "
              "started it)\n",
              OwnPeakMiB());
  // The names used from here on must match those given to `time` letter for letter: operator[]
  // would quietly create an empty entry for any other.
  const double floor = figures["floor, fdatasync"].Median();
  for (const char *kind : {"coloured", "monochrome"}) {
    const Figures &ours = figures[std::string("tandem-batch ") + kind];
    // Smaller is better here: 0.50 s against a floor of 0.25 s prints 2.00. The FFmpeg and before
    // ratios below are the other way round, with our time as the divisor, so larger is better.
    std::printf("  %-10s / durable floor %.2f (goal <= 2.5)", kind,
                ours.Median() / floor);
    if (ffmpeg) {
      const std::string tool =
          std::string("FFmpeg stereo3d ") +
          (std::string(kind) == "coloured" ? "arcc" : "arcg");
      std::printf(", FFmpeg / ours %.2f (goal >= 6)",
                  figures[tool].Median() / ours.Median());
    }
    if (!o.before.empty())
      std::printf(
          ", before / now %.2f",
          figures[std::string("before: tandem-batch ") + kind].Median() /
              ours.Median());
    std::printf("\n  %-10s peak %.1f MiB, %.1f MiB beyond the %.1f MiB of "
                "inputs (read, not mapped: none of them resident)\n",
                kind, ours.Peak(), ours.Peak(), inBytes / 1048576.0);
  }
}

// Same scheme as BenchOnePair, but on a whole folder and in monochrome: the batch gets no
// --colored, and so the window's file is made in gray.
void BenchFolder(const Options &o) {
  constexpr int kWidth = 6000;
  constexpr int kHeight = 4000;
  const int cores = UsableProcessors();
  const std::string folder =
      o.memory + "/pipeline_bench." + std::to_string(getpid());
  const std::string in = folder + "/in";
  const std::string out = folder + "/out";
  std::filesystem::create_directories(in);
  std::printf("\n--dir, %d pairs of %d x %d in %s; %d cores usable\n", o.pairs,
              kWidth, kHeight, in.c_str(), cores);
  // The index is the scene shift, so the pairs differ from one another.
  for (int i = 0; i < o.pairs; ++i)
    WritePair(in + "/pair" + std::to_string(i), kWidth, kHeight, i);
  const std::string expected = folder + "/window.tga";
  WriteWindowFile(in + "/pair0_L.tga", in + "/pair0_R.tga", expected, false);
  const std::uint64_t outBytes = kTgaHeaderSize + 3ull *
                                                      (kWidth - std::abs(kDx)) *
                                                      (kHeight - std::abs(kDy));

  std::map<std::string, Figures> figures;
  std::vector<std::string> order;
  const auto time = [&](const std::string &name,
                        const std::vector<std::string> &args) {
    // The whole output folder goes, so that every run starts without the files of the last one.
    std::filesystem::remove_all(out);
    if (figures.find(name) == figures.end())
      order.push_back(name);
    figures[name].Add(RunFresh(args));
  };
  const auto batch = [&](const std::string &program, int jobs) {
    return std::vector<std::string>{program,
                                    "--jobs",
                                    std::to_string(jobs),
                                    "--dx",
                                    std::to_string(kDx),
                                    "--dy",
                                    std::to_string(kDy),
                                    "--dir",
                                    in,
                                    out};
  };
  // Part of the map keys. On a single core "1 jobs" still differs from "1 job", so the two rows
  // stay apart.
  const std::string all = std::to_string(cores) + " jobs";
  for (int round = 0; round < o.rounds; ++round) {
    time("tandem-batch, 1 job", batch(TANDEM_BATCH, 1));
    // The expected file belongs to pair0, so that is the output compared.
    CheckFile(out + "/pair0_3D.tga", expected, "tandem-batch --dir");
    time("tandem-batch, " + all, batch(TANDEM_BATCH, cores));
    CheckFile(out + "/pair0_3D.tga", expected, "tandem-batch --dir");
    if (!o.before.empty()) {
      time("before: tandem-batch, 1 job", batch(o.before, 1));
      time("before: tandem-batch, " + all, batch(o.before, cores));
      CheckFile(out + "/pair0_3D.tga", expected, "the earlier tandem-batch");
    }
    // With one core both passes carry the same name and their samples are pooled in one row.
    for (const int threads : {1, cores})
      time("bandwidth bound, " + std::to_string(threads) + " threads",
           {Self(), "--stream", in, out, std::to_string(o.pairs),
            std::to_string(outBytes), std::to_string(threads)});
  }
  std::filesystem::remove_all(folder);

  std::printf("median of %d fresh processes each, [lowest .. highest], peak "
              "resident size\n",
              o.rounds);
  for (const std::string &name : order)
    PrintRow(name, figures[name]);
  // Throughput, the inverse of time: 15 pairs in a median of 3 s are 5 pairs/s.
  const double one = o.pairs / figures["tandem-batch, 1 job"].Median();
  const double many = o.pairs / figures["tandem-batch, " + all].Median();
  const double bound =
      o.pairs /
      figures["bandwidth bound, " + std::to_string(cores) + " threads"]
          .Median();
  const double speedUp = many / one;
  // No more pairs can be in progress than there are. With 64 cores and 15 pairs a speed-up of 12
  // is rated 12 / 15 = 0.80, not 12 / 64.
  const int parallel = std::min(cores, o.pairs);
  std::printf("  1 job %.2f pairs/s, %d jobs %.2f pairs/s: speed-up %.2f, "
              "%.2f of the %d cores (goal >= 0.6)\n",
              one, cores, many, speedUp, speedUp / parallel, parallel);
  // Bound over measured: 30 pairs/s against 24 prints 1.25, and 1.00 would mean that the work
  // between reading and writing costs nothing.
  std::printf("  bandwidth bound %.2f pairs/s: %d jobs within %.2f x of it "
              "(goal <= 1.5)\n",
              bound, cores, bound / many);
  std::printf("  peak per job with %d jobs: %.1f MiB (inputs read, not "
              "mapped)\n",
              cores, figures["tandem-batch, " + all].Peak() / cores);
  // Old time over new, so above 1 the current build is faster.
  if (!o.before.empty())
    std::printf("  before / now: 1 job %.2f, %d jobs %.2f\n",
                figures["before: tandem-batch, 1 job"].Median() /
                    figures["tandem-batch, 1 job"].Median(),
                cores,
                figures["before: tandem-batch, " + all].Median() /
                    figures["tandem-batch, " + all].Median());
}

} // namespace

// The bench is also its own helper: the three modes below are what it starts through Self(). They
// are tested before Parse, which would reject them, and each needs the exact argument count its
// caller builds.
int main(int argc, char **argv) {
  if (argc == 7 && std::string(argv[1]) == "--floor") {
    // Any last word other than "sync" means no sync; the caller passes "nosync".
    FloorChild(argv[2], argv[3], argv[4], std::stoull(argv[5]),
               std::string(argv[6]) == "sync");
    return 0;
  }
  if (argc == 6 && std::string(argv[1]) == "--window") {
    WindowChild(argv[2], argv[3], argv[4], std::string(argv[5]) == "colored");
    return 0;
  }
  if (argc == 7 && std::string(argv[1]) == "--stream") {
    StreamChild(argv[2], argv[3], std::stoi(argv[4]), std::stoull(argv[5]),
                std::stoi(argv[6]));
    return 0;
  }
  const Options o = Parse(argc, argv);
  if (o.single)
    for (const int megapixels : o.megapixels)
      BenchOnePair(o, megapixels);
  if (o.folder)
    BenchFolder(o);
  return 0;
}
