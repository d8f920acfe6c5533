#ifndef APP_TANDEMCMDWINDOW_H
#define APP_TANDEMCMDWINDOW_H

#include "app/lastdirectory.h"
#include "image/outcome.h"
#include "v/vcmdwindow.h"

class AdjDialog;
class TandemCanvasPane;
class vCommandPane;
class vIcon;
class vMenuPane;

// Command ids of the main window.
enum TandemCommand : ItemVal {
  idLoadLeft = 101,
  idLoadRight = 102,
  idMake3D = 103,
  idShowLeft = 104,
  idShowRight = 105,
  idShow3D = 106,
  idSpacer1 = 107,
  idSpacer2 = 108,
  idSpacer3 = 109,
  idSpacer4 = 110,
  idSave3D = 111,
  idAdjust = 112,
  idHelpMenu = 113,
  idHelpContents = 114,
  idAbout = 115,
  idStatus = 116,
};

// The filter offered first by every file dialog, shared by all of them.
extern int tgaFilterIndex;
extern const char *const tgaFilters[];

extern vIcon leftEyeIcon;
extern vIcon rightEyeIcon;
extern vIcon stereoIcon;

// The program's one command window: menu bar, command bar, drawing pane,
// status bar and the Adjustments dialog. Every command arrives in
// WindowCommand, which runs it and turns its result into a notice.
class TandemCmdWindow : public vCmdWindow {
public:
  TandemCmdWindow(const char *name, int width, int height);
  ~TandemCmdWindow() override;

  void KeyIn(vKey key, unsigned int shift) override;
  void WindowCommand(ItemVal id, ItemVal val, CmdType cType) override;

  TandemCanvasPane *CanvasPane() const { return canvasPane; }
  AdjDialog *Adjustments() const { return adjDialog; }
  vCommandPane *CommandPane() const { return commandPane; }
  vCommandPane *StatusPane() const { return statusPane; }
  vMenuPane *MenuPane() const { return menuPane; }

  char lastFileName[kFileNameSize] = {};
  char leftFileName[kFileNameSize] = {};
  char rightFileName[kFileNameSize] = {};

private:
  void LoadPicture(ItemVal id);
  void MakeAnaglyph();
  void ShowPicture(ItemVal id);
  void SaveAnaglyph();
  void Notice(const char *text);
  // The notice of a failed load, build or save; nothing for kOk.
  void NoticeFailure(Outcome outcome);
  void RememberDirectory();

  vMenuPane *menuPane;
  TandemCanvasPane *canvasPane;
  vCommandPane *commandPane;
  vCommandPane *statusPane;
  AdjDialog *adjDialog;
};

#endif
