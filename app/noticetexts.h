#ifndef APP_NOTICETEXTS_H
#define APP_NOTICETEXTS_H

// The texts the program shows for failed loads, builds and saves; the
// batch tool prints the same ones.
inline constexpr const char *kNoticeNotTrueColor = "TGA NOT RGB True Color!!!";
inline constexpr const char *kNoticeNot24Bit = "3TGA not 24 bit !!!";
inline constexpr const char *kNoticeSizeNotSupported =
    "TGA size not supported!!!";
inline constexpr const char *kNoticeSizesDiffer =
    "Left & Right not same size!!!";
inline constexpr const char *kNoticeCannotCreate = "Fill not Made!!!";
inline constexpr const char *kNoticeWriteFailed = "Error in data!!!";

#endif
