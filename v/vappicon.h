#ifndef V_VAPPICON_H
#define V_VAPPICON_H

class vIcon;

// Names the icon that the program's frame, windows and dialogs show in place
// of the toolkit's own. Made as a static object beside the icons it names;
// the framework takes it up when it makes its frame.
class vAppIcon {
public:
  explicit vAppIcon(const vIcon &icon);
  ~vAppIcon();
  vAppIcon(const vAppIcon &) = delete;
  vAppIcon &operator=(const vAppIcon &) = delete;

  // The icon named, or null.
  static const vIcon *Icon();
};

#endif
