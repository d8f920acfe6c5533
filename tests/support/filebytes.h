#ifndef TESTS_SUPPORT_FILEBYTES_H
#define TESTS_SUPPORT_FILEBYTES_H

#include <fstream>
#include <iterator>
#include <string>

// The whole content of a file, read as bytes; empty if it cannot be opened.
inline std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's content with these bytes.
inline void WriteBytes(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

#endif
