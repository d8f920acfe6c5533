#include "batch/formats/mpfsegment.h"

namespace {

constexpr std::uint16_t kUndefined = 7;
constexpr std::uint16_t kLong = 4;
constexpr std::uint32_t kPictures = 2;
constexpr std::uint32_t kEntryBytes = 16;
// Multi-frame, disparity; the representative picture's flag.
constexpr std::uint32_t kDisparity = 0x020002;
constexpr std::uint32_t kRepresentative = 1u << 29;

class BigEndian {
public:
  explicit BigEndian(std::vector<std::uint8_t> &bytes) : bytes(bytes) {}

  void Short(std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  void Long(std::uint32_t value) {
    Short(static_cast<std::uint16_t>(value >> 16));
    Short(static_cast<std::uint16_t>(value));
  }
  // One IFD entry whose value is held in its last four bytes.
  void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
             std::uint32_t value) {
    Short(tag);
    Short(type);
    Long(count);
    Long(value);
  }
  // The MP format's version, "0100", as tag 0xB000 holds it.
  void Version() { Entry(0xB000, kUndefined, 4, 0x30313030); }

private:
  std::vector<std::uint8_t> &bytes;
};

// "MPF\0" and a big-endian TIFF header whose first IFD follows it.
std::vector<std::uint8_t> Header() {
  std::vector<std::uint8_t> bytes = {'M', 'P', 'F', 0, 'M', 'M', 0, 0x2A};
  BigEndian(bytes).Long(8);
  return bytes;
}

// The MP Attribute IFD of picture `number`, the last IFD of its payload.
void Attributes(BigEndian &out, std::uint32_t number) {
  out.Short(2);
  out.Version();
  out.Entry(0xB101, kLong, 1, number);
  out.Long(0);
}

} // namespace

std::vector<std::uint8_t> MpfIndexPayload(std::uint32_t firstSize,
                                          std::uint32_t secondSize,
                                          std::uint32_t secondOffset) {
  std::vector<std::uint8_t> bytes = Header();
  BigEndian out(bytes);
  // The index IFD at 8: three entries and the offset of the next IFD; then
  // the MP entries, then the attribute IFD.
  constexpr std::uint32_t kIndexEnd = 8 + 2 + 3 * 12 + 4;
  constexpr std::uint32_t kAttributes = kIndexEnd + kPictures * kEntryBytes;
  out.Short(3);
  out.Version();
  out.Entry(0xB001, kLong, 1, kPictures);
  out.Entry(0xB002, kUndefined, kPictures * kEntryBytes, kIndexEnd);
  out.Long(kAttributes);
  const struct {
    std::uint32_t attributes, size, offset;
  } entries[] = {{kRepresentative | kDisparity, firstSize, 0},
                 {kDisparity, secondSize, secondOffset}};
  for (const auto &entry : entries) {
    out.Long(entry.attributes);
    out.Long(entry.size);
    out.Long(entry.offset);
    // No dependent pictures.
    out.Long(0);
  }
  Attributes(out, 1);
  return bytes;
}

std::vector<std::uint8_t> MpfAttributePayload() {
  std::vector<std::uint8_t> bytes = Header();
  BigEndian out(bytes);
  Attributes(out, 2);
  return bytes;
}
