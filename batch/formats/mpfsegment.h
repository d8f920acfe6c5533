#ifndef BATCH_FORMATS_MPFSEGMENT_H
#define BATCH_FORMATS_MPFSEGMENT_H

#include <cstdint>
#include <vector>

// The APP2 "MPF" payloads of a stereo Multi-Picture file of two JPEG
// pictures (CIPA DC-007), big-endian, as stereo cameras write them.
//
// The first picture's holds the MP Index IFD (version "0100", two pictures,
// their MP entries: type 0x020002, multi-frame disparity, the first flagged
// as the representative picture) and its MP Attribute IFD (version, its
// individual number 1). Its entries give the pictures' sizes and the second
// one's offset, counted from the MP header (the TIFF header after "MPF\0"):
// zeros until they are known, the payload then made again with them at the
// same length.
std::vector<std::uint8_t> MpfIndexPayload(std::uint32_t firstSize = 0,
                                          std::uint32_t secondSize = 0,
                                          std::uint32_t secondOffset = 0);
// The second picture's: its MP Attribute IFD alone, individual number 2.
std::vector<std::uint8_t> MpfAttributePayload();

// Where the MP header lies in an MPF payload.
constexpr std::uint64_t kMpfHeaderOffset = 4;

#endif
