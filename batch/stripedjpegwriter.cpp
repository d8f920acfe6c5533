#include "batch/stripedjpegwriter.h"

#include "batch/formats/jpegrowencoder.h"
#include "batch/picturerows.h"
#include "image/bandpipeline.h"
#include "platform/memorybytesink.h"

#include <algorithm>
#include <string>

namespace {

// Sixteen rows: one or two rows of MCUs, whichever the subsampling makes.
constexpr int kStripeRows = 16;
// Encoders at once, and the stripes in flight: few enough that the rows
// asked for stay within what an eye decoded as it is read keeps.
constexpr int kEncoders = 3;
constexpr int kDepth = kEncoders + 1;

constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kRst0 = 0xD0;
constexpr char kEoi[] = {'\xFF', '\xD9'};

// A stripe encoded as a file of its own: the header of the first one, and
// each one's entropy-coded data.
struct Stripe {
  std::vector<std::uint8_t> rows;
  std::string header;
  std::string data;
  EncodeStatus status;
};

std::uint8_t Byte(const std::string &bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

// Where a file's entropy-coded data begins, after its SOS segment; 0 for
// none.
std::size_t ScanStart(const std::string &file) {
  std::size_t at = 2;
  while (at + 4 <= file.size() && Byte(file, at) == 0xFF) {
    const std::uint8_t marker = Byte(file, at + 1);
    at += 2 + (std::size_t(Byte(file, at + 2)) << 8 | Byte(file, at + 3));
    if (marker == kSos)
      return at;
  }
  return 0;
}

// Gives the frame header the whole picture's height.
void SetHeight(std::string &header, int height) {
  std::size_t at = 2;
  while (at + 9 <= header.size()) {
    const std::uint8_t marker = Byte(header, at + 1);
    if (marker >= 0xC0 && marker <= 0xC2) {
      header[at + 5] = static_cast<char>(height >> 8);
      header[at + 6] = static_cast<char>(height);
      return;
    }
    at += 2 + (std::size_t(Byte(header, at + 2)) << 8 | Byte(header, at + 3));
  }
}

// The restart markers of a stripe that begins at row of MCUs `first`,
// numbered from 0 by its own encoder, numbered on from there.
void Renumber(std::string &data, int first) {
  for (std::size_t i = 0; i + 1 < data.size(); ++i) {
    if (Byte(data, i) != 0xFF)
      continue;
    const std::uint8_t next = Byte(data, ++i);
    if (next >= kRst0 && next <= kRst0 + 7)
      data[i] = static_cast<char>(kRst0 + ((next - kRst0 + first) & 7));
  }
}

int McuRowsOf(ChromaSubsampling subsampling) {
  return subsampling == ChromaSubsampling::k420 ? 16 : 8;
}

} // namespace

EncodeStatus EncodeJpegStripes(const PictureRows &picture, ByteSink &sink,
                               int quality, ChromaSubsampling subsampling,
                               const std::vector<JpegMarkerSegment> &segments) {
  const int rows = picture.rows;
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(picture.columns);
  const int mcuRowsEach = kStripeRows / McuRowsOf(subsampling);
  const int stripes = (rows + kStripeRows - 1) / kStripeRows;
  Stripe slots[kDepth];
  const auto rowsOf = [&](int stripe) {
    return std::min(kStripeRows, rows - stripe * kStripeRows);
  };
  const auto encode = [&](int stripe) {
    Stripe &slot = slots[stripe % kDepth];
    const int count = rowsOf(stripe);
    slot.rows.resize(static_cast<std::size_t>(count) * rowBytes);
    picture.make(stripe * kStripeRows, count, slot.rows.data());
    MemoryByteSink file;
    JpegRowEncoder encoder;
    slot.status =
        encoder.Start(picture.columns, count, file, quality, subsampling, 1);
    if (stripe == 0)
      for (const JpegMarkerSegment &segment : segments)
        if (slot.status.ok)
          slot.status = encoder.AddSegment(
              segment.marker, segment.payload.data(), segment.payload.size());
    if (slot.status.ok)
      slot.status = encoder.Write(slot.rows.data(), rowBytes, count);
    if (slot.status.ok)
      slot.status = encoder.Finish();
    const std::size_t start = ScanStart(file.bytes);
    if (!slot.status.ok || start == 0 || file.bytes.size() < start + 2) {
      if (slot.status.ok)
        slot.status = EncoderFailed("the JPEG encoder wrote no scan");
      return;
    }
    if (stripe == 0) {
      slot.header = file.bytes.substr(0, start);
      SetHeight(slot.header, rows);
    }
    slot.data = file.bytes.substr(start, file.bytes.size() - start - 2);
    Renumber(slot.data, stripe * mcuRowsEach);
  };

  EncodeStatus status;
  if (picture.handedOn)
    picture.handedOn(0);
  BandPipeline pipeline;
  pipeline.bands = stripes;
  pipeline.threads = kEncoders;
  pipeline.ahead = kDepth;
  pipeline.make = [&](int stripe, int) { encode(stripe); };
  pipeline.deliver = [&](int stripe) {
    Stripe &slot = slots[stripe % kDepth];
    if (!slot.status.ok) {
      status = slot.status;
      return false;
    }
    if (picture.handedOn)
      picture.handedOn(stripe * kStripeRows + rowsOf(stripe));
    const char restart[] = {
        '\xFF', static_cast<char>(kRst0 + ((stripe * mcuRowsEach - 1) & 7))};
    const bool written =
        (stripe == 0 ? sink.Write(slot.header.data(), slot.header.size())
                     : sink.Write(restart, sizeof restart)) &&
        sink.Write(slot.data.data(), slot.data.size()) &&
        (stripe + 1 < stripes || sink.Write(kEoi, sizeof kEoi));
    if (!written)
      status = SinkFailed();
    return written;
  };
  if (rows > 0)
    pipeline.Run();
  return status;
}

std::uint64_t JpegStripesBytes(std::int64_t columns) {
  // Each stripe in flight: its rows, its file (no larger than its rows but
  // for the headers) and an encoder; each encoder's scratch rows of both
  // eyes and of the pixels made.
  const std::uint64_t rowBytes = 3 * std::uint64_t(columns);
  return kDepth * (2 * kStripeRows * rowBytes + (64 << 10) +
                   JpegRowEncoderBytes(static_cast<int>(columns))) +
         kEncoders * (2 * rowBytes + 3 * 4 * std::uint64_t(columns));
}
