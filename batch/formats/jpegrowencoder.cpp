/*
 * Compresses a picture to JPEG with libjpeg a few rows at a time, its bytes going to the sink
 * through one fixed buffer. Start sets up the compressor, AddSegment and Write feed it, and Finish
 * flushes it, in that order. Each of them sets its own jump point before entering libjpeg, since
 * an error leaves the library by longjmp. A failure is kept in State, and the calls after Start
 * return it without touching the compressor again.
 */
#include "batch/formats/jpegrowencoder.h"

#include "platform/bytesink.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <vector>

namespace {

// The encoded bytes are handed on in pieces of this size.
constexpr std::size_t kOutputBytes = 64 << 10;

// The fast forward DCT, as EncodeJpeg's TurboJPEG uses below quality 96,
// where its loss of accuracy is far below the quantisation's.
constexpr int kAccurateFrom = 96;

} // namespace

// As in JpegRowDecoder, an error jumps back to the setjmp of the call that
// began the work. A sink that refuses the bytes is one such error.
struct JpegRowEncoder::State {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  jpeg_destination_mgr destination;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  ByteSink *sink = nullptr;
  std::vector<JOCTET> buffer;
  std::vector<JSAMPROW> rows;
  // Set once jpeg_create_compress has returned, so that the destructor never destroys a compressor
  // that was not set up.
  bool created = false;
  bool sinkFailed = false;
  EncodeStatus failure;

  static State &Of(j_common_ptr common) {
    return *static_cast<State *>(common->client_data);
  }
  // libjpeg does not expect its error handler to return, so this leaves by longjmp, with the
  // message formatted first for Failed to report.
  [[noreturn]] static void Exit(j_common_ptr common) {
    State &state = Of(common);
    (*common->err->format_message)(common, state.message);
    std::longjmp(state.jump, 1);
  }
  // Drops warnings and traces, which libjpeg would otherwise print to stderr.
  static void Emit(j_common_ptr, int) {}

  static void Begin(j_compress_ptr info) {
    State &state = Of(reinterpret_cast<j_common_ptr>(info));
    state.destination.next_output_byte = state.buffer.data();
    state.destination.free_in_buffer = state.buffer.size();
  }
  // libjpeg calls this when the buffer is full, so the whole of it is handed on, whatever
  // free_in_buffer says. TRUE tells it to go on; FALSE would suspend the compression.
  static boolean Full(j_compress_ptr info) {
    State &state = Of(reinterpret_cast<j_common_ptr>(info));
    state.Hand(state.buffer.size());
    Begin(info);
    return TRUE;
  }
  // Only the filled part is left to hand on: with 65,000 of the 65,536 bytes free, 536 go to the
  // sink.
  static void End(j_compress_ptr info) {
    State &state = Of(reinterpret_cast<j_common_ptr>(info));
    state.Hand(state.buffer.size() - state.destination.free_in_buffer);
  }
  void Hand(std::size_t size) {
    if (sink->Write(buffer.data(), size))
      return;
    sinkFailed = true;
    std::longjmp(jump, 1);
  }

  // The sink is asked about first, because its failure jumps without setting a libjpeg message
  // code.
  EncodeStatus Failed() {
    if (sinkFailed)
      failure = SinkFailed();
    else if (errors.msg_code == JERR_OUT_OF_MEMORY)
      failure = MemoryShort();
    else
      failure = EncoderFailed(message);
    return failure;
  }
};

JpegRowEncoder::JpegRowEncoder() : state(std::make_unique<State>()) {}

JpegRowEncoder::~JpegRowEncoder() {
  if (state->created)
    jpeg_destroy_compress(&state->info);
}

EncodeStatus JpegRowEncoder::Start(int width, int height, ByteSink &sink,
                                   int quality, ChromaSubsampling subsampling,
                                   int restartRows) {
  if (quality < 1 || quality > 100)
    return state->failure = EncoderFailed("JPEG quality must be 1 to 100");
  State &s = *state;
  s.sink = &sink;
  s.buffer.resize(kOutputBytes);
  s.info.err = jpeg_std_error(&s.errors);
  s.errors.error_exit = State::Exit;
  s.errors.emit_message = State::Emit;
  s.info.client_data = &s;
  if (setjmp(s.jump))
    return s.Failed();
  // This clears the struct but for err and client_data, so those two are set before it and all
  // other fields after it.
  jpeg_create_compress(&s.info);
  s.created = true;
  s.destination.init_destination = State::Begin;
  s.destination.empty_output_buffer = State::Full;
  s.destination.term_destination = State::End;
  s.info.dest = &s.destination;
  s.info.image_width = static_cast<JDIMENSION>(width);
  s.info.image_height = static_cast<JDIMENSION>(height);
  s.info.input_components = 3;
  s.info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&s.info);
  jpeg_set_quality(&s.info, quality, TRUE);
  s.info.dct_method = quality >= kAccurateFrom ? JDCT_ISLOW : JDCT_IFAST;
  // This resets the sampling factors, so the chosen ones must come after it.
  jpeg_set_colorspace(&s.info, JCS_YCbCr);
  // Chroma is halved by giving luma twice its factor: k420 makes luma 2 x 2 against 1 x 1, an MCU
  // of 16 x 16 pixels.
  const bool halfWidth = subsampling != ChromaSubsampling::k444;
  const bool halfHeight = subsampling == ChromaSubsampling::k420;
  s.info.comp_info[0].h_samp_factor = halfWidth ? 2 : 1;
  s.info.comp_info[0].v_samp_factor = halfHeight ? 2 : 1;
  for (int c = 1; c < 3; ++c)
    s.info.comp_info[c].h_samp_factor = s.info.comp_info[c].v_samp_factor = 1;
  s.info.restart_in_rows = restartRows;
  jpeg_start_compress(&s.info, TRUE);
  return {};
}

EncodeStatus JpegRowEncoder::AddSegment(int marker, const std::uint8_t *data,
                                        std::size_t size) {
  State &s = *state;
  if (!s.failure.ok)
    return s.failure;
  if (setjmp(s.jump))
    return s.Failed();
  // libjpeg holds back the frame header until the first scanlines, which leaves room here for more
  // segments.
  jpeg_write_marker(&s.info, marker, data, static_cast<unsigned>(size));
  return {};
}

EncodeStatus JpegRowEncoder::Write(const std::uint8_t *rows, std::size_t pitch,
                                   int count) {
  State &s = *state;
  if (!s.failure.ok)
    return s.failure;
  s.rows.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    s.rows[i] = const_cast<JSAMPROW>(rows + i * pitch);
  if (setjmp(s.jump))
    return s.Failed();
  // Full never suspends, so one call takes all the rows.
  jpeg_write_scanlines(&s.info, s.rows.data(), static_cast<JDIMENSION>(count));
  return {};
}

EncodeStatus JpegRowEncoder::Finish() {
  State &s = *state;
  if (!s.failure.ok)
    return s.failure;
  if (setjmp(s.jump))
    return s.Failed();
  // Raises an error if fewer rows were written than Start announced.
  jpeg_finish_compress(&s.info);
  return {};
}

// A width of 1000 gives 96,000 + 65,536 + 65,536 = 227,072 bytes.
std::uint64_t JpegRowEncoderBytes(int width) {
  // Each component's rows of samples before and after the colour
  // conversion and the downsampling, two blocks of 8 rows high at most, and
  // the bytes not yet handed on.
  return 3 * 2 * 2 * 8 * std::uint64_t(width) + kOutputBytes + (64 << 10);
}
