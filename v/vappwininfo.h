#ifndef V_VAPPWININFO_H
#define V_VAPPWININFO_H

#include "v/vdefs.h"

#include <string>

// Per-window information the application keeps with each registered window.
class vAppWinInfo {
public:
  explicit vAppWinInfo(const char *name = "", ItemVal val = 0)
      : infoName(name ? name : ""), infoVal(val) {}
  virtual ~vAppWinInfo() = default;

  const char *Name() const { return infoName.c_str(); }
  ItemVal Value() const { return infoVal; }

private:
  std::string infoName;
  ItemVal infoVal;
};

#endif
