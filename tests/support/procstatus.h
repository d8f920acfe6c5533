#ifndef TESTS_SUPPORT_PROCSTATUS_H
#define TESTS_SUPPORT_PROCSTATUS_H

#include <fstream>
#include <string>

// One size from /proc/self/status, such as "VmHWM" (the highest resident
// size since the last reset) or "VmSize", in bytes; 0 if it is missing.
inline long long ProcStatusBytes(const std::string &field) {
  std::ifstream status("/proc/self/status");
  const std::string key = field + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0)
      return std::stoll(line.substr(key.size())) * 1024;
  return 0;
}

// Starts a new highest resident size from what the process holds now.
inline bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5" << std::flush;
  return clear.good();
}

#endif
