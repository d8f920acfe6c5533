#include "batch/formats/jpegrowdecoder.h"

#include "batch/formats/libjpegmemory.h"
#include "batch/formats/orientation.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace {

// A progressive picture of more scans than this could take minutes to decode
// from a few kilobytes.
constexpr int kMostScans = 500;

} // namespace

// libjpeg reports an error by calling error_exit, which must not return:
// it jumps back to the setjmp of the call that began the work, whose frame
// holds no object with a destructor. A warning means damaged or missing
// data, which libjpeg would fill with grey, so it ends the work too; while
// the headers are read, it waits for their end, where an error (a missing
// scan, say) says more, as JpegDecoder's header reading does.
struct JpegRowDecoder::State {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool created = false;
  bool inHeaders = false;
  bool warned = false;
  bool started = false;
  DecodeStatus failure;

  static State &Of(j_common_ptr common) {
    return *static_cast<State *>(common->client_data);
  }
  [[noreturn]] static void Exit(j_common_ptr common) {
    State &state = Of(common);
    (*common->err->format_message)(common, state.message);
    std::longjmp(state.jump, 1);
  }
  static void Emit(j_common_ptr common, int level) {
    if (level >= 0)
      return;
    State &state = Of(common);
    if (!state.inHeaders)
      Exit(common);
    if (!state.warned)
      (*common->err->format_message)(common, state.message);
    state.warned = true;
  }
  static void Progress(j_common_ptr common) {
    State &state = Of(common);
    if (state.info.input_scan_number <= kMostScans)
      return;
    std::snprintf(state.message, sizeof state.message,
                  "Progressive JPEG image has more than %d scans", kMostScans);
    std::longjmp(state.jump, 1);
  }

  // The status after a jump back: the decoder's own memory running out is
  // no fault of the file.
  DecodeStatus Failed() {
    if (LibjpegOutOfMemory(message))
      failure = MemoryRefused();
    else
      failure = Corrupt(message);
    return failure;
  }
};

JpegRowDecoder::JpegRowDecoder() : state(std::make_unique<State>()) {}

JpegRowDecoder::~JpegRowDecoder() {
  if (state->created)
    jpeg_destroy_decompress(&state->info);
}

DecodeStatus JpegRowDecoder::Start(const std::uint8_t *data, std::size_t size,
                                   int reduction) {
  State &s = *state;
  s.info.err = jpeg_std_error(&s.errors);
  s.errors.error_exit = State::Exit;
  s.errors.emit_message = State::Emit;
  s.info.client_data = &s;
  if (setjmp(s.jump))
    return s.Failed();
  jpeg_create_decompress(&s.info);
  s.created = true;
  s.info.client_data = &s;
  s.progress.progress_monitor = State::Progress;
  s.info.progress = &s.progress;
  jpeg_mem_src(&s.info, data, static_cast<unsigned long>(size));
  s.inHeaders = true;
  jpeg_read_header(&s.info, TRUE);
  s.inHeaders = false;
  if (s.info.jpeg_color_space == JCS_CMYK ||
      s.info.jpeg_color_space == JCS_YCCK)
    return s.failure = Refused(Outcome::kCmyk);
  if (s.warned)
    return s.Failed();
  s.info.out_color_space = JCS_EXT_BGR;
  s.info.scale_num = 1;
  s.info.scale_denom = static_cast<unsigned>(reduction);
  jpeg_start_decompress(&s.info);
  s.started = true;
  return {};
}

int JpegRowDecoder::Width() const {
  return static_cast<int>(state->info.output_width);
}

int JpegRowDecoder::Height() const {
  return static_cast<int>(state->info.output_height);
}

DecodeStatus JpegRowDecoder::Read(std::uint8_t *const *rows, int count) {
  State &s = *state;
  if (!s.failure.Ok())
    return s.failure;
  if (setjmp(s.jump))
    return s.Failed();
  for (int done = 0; done < count;) {
    const JDIMENSION got =
        jpeg_read_scanlines(&s.info, const_cast<JSAMPARRAY>(rows + done),
                            static_cast<JDIMENSION>(count - done));
    // Rows past the last one are asked for only by mistake.
    if (got == 0)
      return s.failure = Corrupt("rows asked for past the picture's end");
    done += static_cast<int>(got);
  }
  return {};
}

DecodeStatus JpegRowDecoder::Finish() {
  State &s = *state;
  if (!s.failure.Ok() || !s.started)
    return s.failure;
  if (setjmp(s.jump))
    return s.Failed();
  jpeg_finish_decompress(&s.info);
  s.started = false;
  return {};
}

std::uint64_t JpegRowDecoderBytes(int width, std::uint64_t workBytes) {
  // Each component's rows of samples around the rows given: at most four
  // blocks of 8 rows high, three such rows at once where the upsampling
  // needs the rows above and below; and the source's own state.
  return 3 * 3 * 4 * 8 * std::uint64_t(width) + workBytes + (64 << 10);
}

DecodeStatus DecodeReducedJpeg(const std::uint8_t *data, std::size_t size,
                               int reduction, int orientation,
                               DecodedPicture &picture) {
  JpegRowDecoder decoder;
  if (DecodeStatus refused = decoder.Start(data, size, reduction);
      !refused.Ok())
    return refused;
  DecodedPicture decoded;
  if (DecodeStatus refused =
          AllocatePicture(decoder.Width(), decoder.Height(), decoded);
      !refused.Ok())
    return refused;
  std::vector<std::uint8_t *> rows(static_cast<std::size_t>(decoded.height));
  for (int y = 0; y < decoded.height; ++y)
    rows[y] = decoded.Row(y);
  if (DecodeStatus failed = decoder.Read(rows.data(), decoded.height);
      !failed.Ok())
    return failed;
  if (DecodeStatus failed = decoder.Finish(); !failed.Ok())
    return failed;
  if (DecodeStatus refused = ApplyOrientation(orientation, decoded);
      !refused.Ok())
    return refused;
  picture = std::move(decoded);
  return {};
}
