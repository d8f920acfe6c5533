#include "batch/formats/gifanimation.h"

#include "batch/formats/joinedthreads.h"
#include "batch/formats/quantizermemory.h"

#include "platform/bytesink.h"

#include <gif_lib.h>
#include <libimagequant.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Each frame is mapped to the palette in bands on this many threads at
// most, each with a result of the quantizer of its own: one result is not
// to be used on two threads at once, and each costs a quantization.
constexpr int kMostThreads = 8;

// About this many pixels of each frame make the palette.
constexpr std::int64_t kPalettePixels = 1 << 18;

// libimagequant's speed, 1 to 10: from 8 up it refines no palette while
// it maps a picture, so that every band of every frame keeps the one
// palette, and it finds the palette in a tenth of the time of its default.
constexpr int kQuantizerSpeed = 8;

struct LiqDeleter {
  void operator()(liq_attr *attr) const { liq_attr_destroy(attr); }
  void operator()(liq_histogram *histogram) const {
    liq_histogram_destroy(histogram);
  }
  void operator()(liq_image *image) const { liq_image_destroy(image); }
  void operator()(liq_result *result) const { liq_result_destroy(result); }
};
template <typename T> using LiqPtr = std::unique_ptr<T, LiqDeleter>;

// A frame in red, green, blue and alpha, as libimagequant takes it.
struct RgbaFrame {
  std::unique_ptr<liq_color[]> pixels;
  int width = 0;
  int height = 0;
};

// Frame k made; false without the memory.
bool MakeFrame(const AnimationFrames &frames, int k, RgbaFrame &frame) {
  const std::size_t count = std::size_t(frames.width) * frames.height;
  frame.pixels.reset(new (std::nothrow) liq_color[count]);
  if (!frame.pixels)
    return false;
  frame.width = frames.width;
  frame.height = frames.height;
  auto *bytes = reinterpret_cast<std::uint8_t *>(frame.pixels.get());
  frames.make(k, {bytes, frames.width, frames.height,
                  4 * std::size_t(frames.width), 4});
  // Blue, green, red and 255 to red, green, blue and 255.
  for (std::size_t i = 0; i < count; ++i, bytes += 4)
    std::swap(bytes[0], bytes[2]);
  return true;
}

// The sampling step that leaves about kPalettePixels of a frame.
int PaletteStep(const AnimationFrames &frames) {
  const double pixels = double(frames.width) * frames.height;
  return std::max(1, static_cast<int>(std::ceil(
                         std::sqrt(pixels / double(kPalettePixels)))));
}

// The most a histogram of `frames` copies of columns x rows takes, with
// the quantizing of it: measured, with every colour a new one, at 64 bytes
// a pixel for small copies, and no more than 28 MB for any (libimagequant
// thins a histogram of many colours).
std::size_t HistogramBytes(int columns, int rows, int frames) {
  constexpr std::uint64_t kMost = 32 << 20;
  const std::uint64_t pixels =
      std::uint64_t(columns) * std::uint64_t(rows) * std::uint64_t(frames);
  return static_cast<std::size_t>(std::min(kMost, 64 * pixels + (1 << 20)));
}

// One distinct frame mapped: a palette index a pixel, and its palette.
struct MappedFrame {
  std::unique_ptr<std::uint8_t[]> indices;
  liq_palette palette{};
  EncodeStatus status;
};

EncodeStatus Quantizer(liq_error error) {
  if (error == LIQ_OUT_OF_MEMORY)
    return MemoryShort();
  return EncoderFailed("libimagequant failed (error " +
                       std::to_string(int(error)) + ")");
}

// A copy of frame k reduced by `step`, for the palette.
EncodeStatus Reduced(const AnimationFrames &frames, int k, int step,
                     std::vector<liq_color> &reduced) {
  RgbaFrame frame;
  if (!MakeFrame(frames, k, frame))
    return MemoryShort();
  for (int y = 0; y < frames.height; y += step)
    for (int x = 0; x < frames.width; x += step)
      reduced.push_back(frame.pixels[std::size_t(y) * frames.width + x]);
  return {};
}

// The palette of all the reduced copies. A histogram is quantized only
// once: each thread's result is quantized from a histogram of its own, of
// the same copies, which gives the same palette.
EncodeStatus Quantized(const AnimationFrames &frames, liq_attr *attr,
                       const std::vector<std::vector<liq_color>> &copies,
                       int step, LiqPtr<liq_result> &result) {
  const LiqPtr<liq_histogram> histogram(liq_histogram_create(attr));
  if (!histogram)
    return MemoryShort();
  const int width = (frames.width + step - 1) / step;
  const int height = (frames.height + step - 1) / step;
  for (const std::vector<liq_color> &copy : copies) {
    const LiqPtr<liq_image> image(
        liq_image_create_rgba(attr, copy.data(), width, height, 0));
    if (!image)
      return MemoryShort();
    if (const liq_error error =
            liq_histogram_add_image(histogram.get(), attr, image.get());
        error != LIQ_OK)
      return Quantizer(error);
  }
  liq_result *made = nullptr;
  if (const liq_error error =
          liq_histogram_quantize(histogram.get(), attr, &made);
      error != LIQ_OK)
    return Quantizer(error);
  result.reset(made);
  return {};
}

// Rows first .. first + count - 1 of a frame mapped with `result` into
// `indices` (the frame's); its palette in `palette`.
EncodeStatus MapBand(const RgbaFrame &frame, const liq_attr *attr,
                     liq_result *result, int first, int count,
                     std::uint8_t *indices, liq_palette &palette) {
  std::vector<void *> rows(static_cast<std::size_t>(count));
  std::vector<unsigned char *> out(static_cast<std::size_t>(count));
  for (int y = 0; y < count; ++y) {
    const std::size_t at = std::size_t(first + y) * std::size_t(frame.width);
    rows[y] = frame.pixels.get() + at;
    out[y] = indices + at;
  }
  const LiqPtr<liq_image> image(
      liq_image_create_rgba_rows(attr, rows.data(), frame.width, count, 0));
  if (!image)
    return MemoryShort();
  liq_set_dithering_level(result, 1.0f);
  if (const liq_error error =
          liq_write_remapped_image_rows(result, image.get(), out.data());
      error != LIQ_OK)
    return Quantizer(error);
  palette = *liq_get_palette(result);
  return {};
}

bool SamePalette(const liq_palette &a, const liq_palette &b) {
  if (a.count != b.count)
    return false;
  for (unsigned i = 0; i < a.count; ++i)
    if (std::memcmp(&a.entries[i], &b.entries[i], sizeof a.entries[i]) != 0)
      return false;
  return true;
}

// What giflib writes to, and whether the sink refused it.
struct GifOutput {
  ByteSink &sink;
  bool failed = false;
};

int WriteToSink(GifFileType *gif, const GifByteType *bytes, int count) {
  auto &output = *static_cast<GifOutput *>(gif->UserData);
  if (output.failed || !output.sink.Write(bytes, std::size_t(count))) {
    output.failed = true;
    return 0;
  }
  return count;
}

// Bytes collected in memory; false, not an exception, when they do not fit,
// since giflib's C frames lie between.
class BufferSink : public ByteSink {
public:
  bool Write(const void *data, std::size_t size) override {
    try {
      bytes.append(static_cast<const char *>(data), size);
      return true;
    } catch (const std::bad_alloc &) {
      shortOfMemory = true;
      return false;
    }
  }

  std::string bytes;
  bool shortOfMemory = false;
};

struct MapHolder {
  ColorMapObject *map = nullptr;
  ~MapHolder() { GifFreeMapObject(map); }
};

// The palette as a GIF colour table, of a power of two colours.
ColorMapObject *ColourMapOf(const liq_palette &palette) {
  const int count = std::max(2, int(palette.count));
  int size = 2;
  while (size < count)
    size *= 2;
  ColorMapObject *map = GifMakeMapObject(size, nullptr);
  if (!map)
    return nullptr;
  for (unsigned i = 0; i < palette.count; ++i)
    map->Colors[i] = {palette.entries[i].r, palette.entries[i].g,
                      palette.entries[i].b};
  return map;
}

// A GIF file being written through giflib, closed when it goes.
class GifFile {
public:
  explicit GifFile(ByteSink &sink) : output{sink} {
    gif = EGifOpen(&output, WriteToSink, &error);
  }
  ~GifFile() {
    if (gif)
      EGifCloseFile(gif, &error);
  }
  GifFile(const GifFile &) = delete;
  GifFile &operator=(const GifFile &) = delete;

  // GIF89a, the screen of the frames' size and the shared palette.
  EncodeStatus Begin(const AnimationFrames &frames, const liq_palette &shared) {
    if (!gif)
      return MemoryShort();
    MapHolder global;
    global.map = ColourMapOf(shared);
    if (!global.map)
      return MemoryShort();
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, frames.width, frames.height,
                          global.map->BitsPerPixel, 0, global.map) == GIF_ERROR)
      return Failed();
    return {};
  }
  GifFileType *operator->() const { return gif; }
  GifFileType *Get() const { return gif; }
  // The trailer written and the file closed.
  EncodeStatus End() {
    const int closed = EGifCloseFile(gif, &error);
    gif = nullptr;
    return closed == GIF_ERROR ? Failed() : EncodeStatus{};
  }
  EncodeStatus Failed() const {
    if (output.failed)
      return SinkFailed();
    const int code = gif ? gif->Error : error;
    if (code == E_GIF_ERR_NOT_ENOUGH_MEM)
      return MemoryShort();
    const char *words = GifErrorString(code);
    return EncoderFailed(std::string("the GIF encoder failed: ") +
                         (words ? words : "unknown error"));
  }

private:
  GifOutput output;
  int error = 0;
  GifFileType *gif = nullptr;
};

// A frame's image as the file holds it: its descriptor, its own palette
// where it has one, and its pixels compressed. Made in a file of its own
// with the same screen and palette, so that it is compressed with the
// file's code size, and taken from after that file's screen.
EncodeStatus EncodeImage(const AnimationFrames &frames,
                         const MappedFrame &mapped, const liq_palette &shared,
                         std::string &image) {
  BufferSink buffer;
  GifFile file(buffer);
  if (const EncodeStatus begun = file.Begin(frames, shared); !begun.ok)
    return buffer.shortOfMemory ? MemoryShort() : begun;
  const std::size_t screen = buffer.bytes.size();
  MapHolder local;
  if (!SamePalette(mapped.palette, shared)) {
    local.map = ColourMapOf(mapped.palette);
    if (!local.map)
      return MemoryShort();
  }
  if (EGifPutImageDesc(file.Get(), 0, 0, frames.width, frames.height, false,
                       local.map) == GIF_ERROR)
    return buffer.shortOfMemory ? MemoryShort() : file.Failed();
  for (int y = 0; y < frames.height; ++y)
    if (EGifPutLine(file.Get(),
                    mapped.indices.get() +
                        std::size_t(y) * std::size_t(frames.width),
                    frames.width) == GIF_ERROR)
      return buffer.shortOfMemory ? MemoryShort() : file.Failed();
  buffer.bytes.erase(0, screen);
  image = std::move(buffer.bytes);
  return {};
}

// The file: the screen, the loop, and each frame of the sequence, its time
// and its image.
EncodeStatus WriteFile(const AnimationFrames &frames, const liq_palette &shared,
                       const std::vector<std::string> &images, ByteSink &sink) {
  GifFile file(sink);
  if (const EncodeStatus begun = file.Begin(frames, shared); !begun.ok)
    return begun;
  // Loop for ever: the NETSCAPE2.0 application extension, count 0.
  const GifByteType loop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(file.Get(), APPLICATION_EXT_FUNC_CODE) ==
          GIF_ERROR ||
      EGifPutExtensionBlock(file.Get(), 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(file.Get(), 3, loop) == GIF_ERROR ||
      EGifPutExtensionTrailer(file.Get()) == GIF_ERROR)
    return file.Failed();
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = std::clamp(
      static_cast<int>(std::lround(frames.frameSeconds * 100)), 1, 65535);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType controlBytes[4];
  EGifGCBToExtension(&control, controlBytes);
  for (const int k : frames.sequence) {
    if (EGifPutExtension(file.Get(), GRAPHICS_EXT_FUNC_CODE, 4, controlBytes) ==
        GIF_ERROR)
      return file.Failed();
    // Everything giflib wrote is in the sink: the image follows it there.
    if (!sink.Write(images[k].data(), images[k].size()))
      return SinkFailed();
  }
  return file.End();
}

// libimagequant runs parts of its work on OpenMP's threads, and libgomp
// ends the process when it cannot start one (short of memory, say). The
// workers are threads enough: while this lives, the quantizer asked on this
// thread starts none.
class NoOpenMpThreads {
public:
  NoOpenMpThreads() : before(omp_get_max_threads()) { omp_set_num_threads(1); }
  NoOpenMpThreads(const NoOpenMpThreads &) = delete;
  NoOpenMpThreads &operator=(const NoOpenMpThreads &) = delete;
  ~NoOpenMpThreads() { omp_set_num_threads(before); }

private:
  int before;
};

// work(0) .. work(workers - 1), each on a thread of its own (the first on
// this one), each keeping OpenMP to itself.
void RunOnWorkers(int workers, const std::function<void(int)> &work) {
  const auto alone = [&work](int i) {
    const NoOpenMpThreads single;
    work(i);
  };
  JoinedThreads running;
  for (int i = 1; i < workers; ++i)
    running.Run([&alone, i] { alone(i); });
  alone(0);
}

// Frame k in `out`, in one band a worker, each band with its worker's
// result; a band whose result came to another palette than the first
// band's is mapped again with the first band's.
EncodeStatus MapFrame(const AnimationFrames &frames, const liq_attr *attr,
                      const std::vector<LiqPtr<liq_result>> &results,
                      int bandRows, int k, MappedFrame &out) {
  const int workers = static_cast<int>(results.size());
  RgbaFrame frame;
  const std::size_t pixels = std::size_t(frames.width) * frames.height;
  out.indices.reset(new (std::nothrow) std::uint8_t[pixels]);
  if (!out.indices || !MakeFrame(frames, k, frame))
    return MemoryShort();
  std::vector<EncodeStatus> banded(static_cast<std::size_t>(workers));
  std::vector<liq_palette> palettes(static_cast<std::size_t>(workers));
  RunOnWorkers(workers, [&](int i) {
    const int first = i * bandRows;
    const int count = std::min(bandRows, frames.height - first);
    if (count <= 0)
      return;
    try {
      banded[i] = MapBand(frame, attr, results[i].get(), first, count,
                          out.indices.get(), palettes[i]);
    } catch (const std::bad_alloc &) {
      banded[i] = MemoryShort();
    }
  });
  for (const EncodeStatus &status : banded)
    if (!status.ok)
      return status;
  out.palette = palettes[0];
  for (int i = 1; i < workers && i * bandRows < frames.height; ++i)
    if (!SamePalette(palettes[i], out.palette))
      if (const EncodeStatus again =
              MapBand(frame, attr, results[0].get(), i * bandRows,
                      std::min(bandRows, frames.height - i * bandRows),
                      out.indices.get(), palettes[i]);
          !again.ok)
        return again;
  return {};
}

} // namespace

EncodeStatus EncodeGifAnimation(const AnimationFrames &frames, int threads,
                                ByteSink &sink) {
  if (frames.width < 1 || frames.height < 1 || frames.width > kGifMaxSide ||
      frames.height > kGifMaxSide || frames.distinct < 1)
    return EncoderFailed("a GIF picture cannot be of that size");
  const int step = PaletteStep(frames);
  const int cores =
      threads > 0
          ? threads
          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int workers =
      std::clamp(std::min(cores, frames.height), 1, kMostThreads);
  // A histogram for each worker quantizing at once, fewer of them when the
  // memory is short (the bands and so the file stay the same). Held until
  // the quantizer's last piece is freed, so declared first.
  const std::size_t histogram = HistogramBytes(
      frames.width / step + 1, frames.height / step + 1, frames.distinct);
  std::optional<QuantizerReserve> reserve;
  int atOnce = workers;
  for (;; atOnce /= 2) {
    reserve.emplace(static_cast<std::size_t>(atOnce) * histogram);
    if (reserve->Held())
      break;
    if (atOnce == 1)
      return MemoryShort();
  }
  const LiqPtr<liq_attr> attr(
      liq_attr_create_with_allocator(QuantizerAllocate, QuantizerFree));
  if (!attr)
    return MemoryShort();
  liq_set_speed(attr.get(), kQuantizerSpeed);
  std::vector<std::vector<liq_color>> copies(
      static_cast<std::size_t>(frames.distinct));
  for (int k = 0; k < frames.distinct; ++k)
    if (const EncodeStatus made = Reduced(frames, k, step, copies[k]); !made.ok)
      return made;
  // Each band's result, quantized on a worker.
  std::vector<LiqPtr<liq_result>> results(static_cast<std::size_t>(workers));
  std::vector<EncodeStatus> quantized(static_cast<std::size_t>(workers));
  RunOnWorkers(atOnce, [&](int first) {
    for (int i = first; i < workers; i += atOnce) {
      try {
        quantized[i] = Quantized(frames, attr.get(), copies, step, results[i]);
      } catch (const std::bad_alloc &) {
        quantized[i] = MemoryShort();
      }
    }
  });
  for (const EncodeStatus &status : quantized)
    if (!status.ok)
      return status;
  copies.clear();

  // Frame by frame, each in one band a worker; each frame mapped is
  // compressed on a thread of its own while the next is mapped.
  std::vector<MappedFrame> mapped(static_cast<std::size_t>(frames.distinct));
  std::vector<std::string> images(static_cast<std::size_t>(frames.distinct));
  std::vector<EncodeStatus> encoded(static_cast<std::size_t>(frames.distinct));
  const auto compress = [&](int k) {
    try {
      encoded[k] = EncodeImage(frames, mapped[k], mapped[0].palette, images[k]);
    } catch (const std::bad_alloc &) {
      encoded[k] = MemoryShort();
    }
    mapped[k].indices.reset();
  };
  // Joined before what the threads use goes, however this ends.
  JoinedThreads compressing;
  const int bandRows = (frames.height + workers - 1) / workers;
  for (int k = 0; k < frames.distinct; ++k) {
    if (const EncodeStatus made =
            MapFrame(frames, attr.get(), results, bandRows, k, mapped[k]);
        !made.ok)
      return made;
    compressing.Run([&compress, k] { compress(k); });
  }
  compressing.Join();
  results.clear();
  for (const EncodeStatus &status : encoded)
    if (!status.ok)
      return status;
  return WriteFile(frames, mapped[0].palette, images, sink);
}

std::uint64_t GifAnimationBytes(std::int64_t columns, std::int64_t rows,
                                int distinct) {
  const std::uint64_t pixels = std::uint64_t(columns) * std::uint64_t(rows);
  // Each distinct frame's indices and its compressed image (at most 12
  // bits a pixel, and the blocks' counts); the frame being mapped in red,
  // green, blue and alpha, and in libimagequant's four floats a pixel (its
  // bands' copies, measured at 24 megapixels); the dithering's rows of errors
  // and the histograms of the reduced copies.
  const std::uint64_t reduced =
      std::uint64_t(distinct) * 4 * std::uint64_t(kPalettePixels);
  return std::uint64_t(distinct) * (pixels + 2 * pixels) + 4 * pixels +
         16 * pixels +
         std::uint64_t(kMostThreads) * (32 * std::uint64_t(columns) * 4) +
         (std::uint64_t(kMostThreads) + 1) * (reduced + (8 << 20));
}
