#ifndef TESTS_SUPPORT_FILEBYTES_H
#define TESTS_SUPPORT_FILEBYTES_H

#include <fstream>
#include <sstream>
#include <string>

// The whole content of a file, read as bytes; empty if it cannot be opened.
inline std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// Replaces the file's content with these bytes; false if that failed.
inline bool WriteBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  return !out.fail();
}

#endif
