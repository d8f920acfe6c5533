/*
 * Runs the main window: tables describe its menus, buttons and status bar, and the ids in them
 * come back to WindowCommand, which picks the action. Loading, building and showing set the canvas
 * pane's view mode first, then call the pane, then update the status text; saving leaves the view
 * mode as it is. The results of loads, builds and saves pass through OutcomeOf to NoticeFailure.
 * The three file names and lastDirectory are shared state that outlives each command.
 */
#include "app/tandemcmdwindow.h"

#include "anaglyph/adjdialog.h"
#include "app/eyeicons.h"
#include "platform/platform.h"
#include "v/commandobject.h"
#include "v/vappicon.h"
#include "v/vcommandpane.h"
#include "v/vfileselect.h"
#include "v/vicon.h"
#include "v/vmenupane.h"
#include "v/vnoticedialog.h"
#include "view/tandemcanvaspane.h"

#include <climits>
#include <cstdio>

int tgaFilterIndex = 0;
// The null ends the list, so new filters go before it.
const char *const tgaFilters[] = {"*.Tga", "*", nullptr};

vIcon leftEyeIcon(leftEyeIconData, kEyeIconSize, kEyeIconSize, 8, Transparent);
vIcon rightEyeIcon(rightEyeIconData, kEyeIconSize, kEyeIconSize, 8,
                   Transparent);
// Must stay above appIcon, which is built from it: objects like these in one file are initialised
// in the order they are defined.
vIcon stereoIcon(stereoIconData, kEyeIconSize, kEyeIconSize, 8, Transparent);
namespace {

// The frame, the windows and the dialogs show the stereo eye.
const vAppIcon appIcon(stereoIcon);

// LUMIVEX_VERSION must be a string literal, since it is joined to its neighbours at compile time.
constexpr const char *kAboutText =
    "Lumivex " LUMIVEX_VERSION "\n\n"
    "Makes a red/cyan anaglyph from a stereo pair of 24-bit TGA pictures.\n\n"
    "MIT licence";

// clang-format off
vMenu fileMenu[] = {
  {"Save 3d ", idSave3D, noSub, isSens,  notChk, noKeyLbl, noKey, 0},
  {"-",        M_Line,   noSub, notSens, notChk, noKeyLbl, noKey, 0},
  {"E&xit",    M_Exit,   noSub, isSens,  notChk, noKeyLbl, noKey, 0},
  {nullptr,    0,        noSub, 0,       0,      noKeyLbl, noKey, 0},
};

vMenu helpMenu[] = {
  {"Contents", idHelpContents, noSub, isSens, notChk, noKeyLbl, noKey, 0},
  {"About",    idAbout,        noSub, isSens, notChk, noKeyLbl, noKey, 0},
  {nullptr,    0,              noSub, 0,      0,      noKeyLbl, noKey, 0},
};

vMenu menuBar[] = {
  {"&File",   M_File,     fileMenu, isSens, notChk, noKeyLbl, noKey, 0},
  {" Help ",  idHelpMenu, helpMenu, isSens, notChk, noKeyLbl, noKey, 0},
  {nullptr,   0,          noSub,    0,      0,      noKeyLbl, noKey, 0},
};

// The show buttons take the icons by address. A new button needs its own id and a case in
// WindowCommand; the C_EndOfList row must stay last.
CommandObject commandBar[] = {
  {C_Blank,      idSpacer1,   0, "                 ", noList,       CA_None, 0, noFrame, 0, 0, 0, nullptr},
  {C_Button,     idLoadLeft,  0, "Left Eye",          noList,       CA_None, 1, noFrame, 0, 0, 0, "Load the Left Eye View"},
  {C_IconButton, idShowLeft,  0, "Left",              &leftEyeIcon, CA_None, 1, noFrame, 0, 0, 0, "Show Left Eye picture"},
  {C_Blank,      idSpacer2,   0, "                 ", noList,       CA_None, 1, noFrame, 0, 0, 0, nullptr},
  {C_Button,     idLoadRight, 0, "Right Eye",         noList,       CA_None, 1, noFrame, 0, 0, 0, "Load the Right Eye View"},
  {C_IconButton, idShowRight, 0, "Right",             &rightEyeIcon, CA_None, 1, noFrame, 0, 0, 0, "Show Right Eye picture"},
  {C_Blank,      idSpacer3,   0, "                 ", noList,       CA_None, 1, noFrame, 0, 0, 0, nullptr},
  {C_Button,     idMake3D,    0, "Zeb 3D",            noList,       CA_None, 1, noFrame, 0, 0, 0, "Make the 3D image"},
  {C_IconButton, idShow3D,    0, "Main",              &stereoIcon,  CA_None, 1, noFrame, 0, 0, 0, "Show 3d picture"},
  {C_Blank,      idSpacer4,   0, "   ",               noList,       CA_None, 1, noFrame, 0, 0, 0, nullptr},
  {C_Button,     idAdjust,    0, "3D Adjust",         noList,       CA_None, 1, noFrame, 0, 0, 0, "Ajustments to the 3D image"},
  {C_EndOfList,  0,           0, nullptr,             noList,       CA_None, 0, noFrame, 0, 0, 0, nullptr},
};

vStatus statusBar[] = {
  {"Viewing Nothing!!       ", idStatus, CA_NoBorder, 1, 0},
  {nullptr,                    0,        0,           0, 0},
};
// clang-format on

// The tip of "3D Adjust" reads badly aloud.
constexpr vAccessibleText commandBarAccessibleTexts[] = {
    {idAdjust, nullptr,
     "Opens the Adjustments dialog: colour, brightness and the left "
     "picture's position for the next Zeb 3D"},
};

// Copies text into a 256-character buffer, cut at 255 characters.
void CopyName(char *to, const char *from) {
  // The 255 in the format is kFileNameSize less the terminating zero, so the two must change
  // together. from must not overlap to, which snprintf does not allow.
  std::snprintf(to, kFileNameSize, "%.255s", from);
}

} // namespace

TandemCmdWindow::TandemCmdWindow(const char *name, int width, int height)
    : vCmdWindow(name, width, height) {
  menuPane = new vMenuPane(menuBar);
  AddPane(menuPane);
  commandPane = new vCommandPane(commandBar);
  commandPane->AddAccessibleTexts(commandBarAccessibleTexts);
  AddPane(commandPane);
  canvasPane = new TandemCanvasPane;
  AddPane(canvasPane);
  statusPane = new vCommandPane(statusBar);
  AddPane(statusPane);
  // Made once and reused by each idAdjust command.
  adjDialog = new AdjDialog(this, "Adjustments");
  ShowWindow();
}

TandemCmdWindow::~TandemCmdWindow() {
  // The window owns what its constructor made. The base destructor runs after this body, when the
  // panes are already gone.
  delete canvasPane;
  delete commandPane;
  delete statusPane;
  delete adjDialog;
  delete menuPane;
}

void TandemCmdWindow::KeyIn(vKey key, unsigned int shift) {
  vCmdWindow::KeyIn(key, shift);
}

void TandemCmdWindow::Notice(const char *text) {
  vNoticeDialog(this, "Notice").Notice(text);
}

void TandemCmdWindow::NoticeFailure(Outcome outcome) {
  if (outcome == Outcome::kOk)
    return;
  // A file that cannot be opened is named by the notice, as it was chosen.
  const char *notice = InfoOf(outcome).notice;
  Notice(notice ? notice : lastFileName);
}

// Called only after an accepted dialog, so cancelling keeps the earlier folder. The value reaches
// the settings file when a window closes.
void TandemCmdWindow::RememberDirectory() {
  char current[PATH_MAX];
  if (GetCurrentDirectoryA(sizeof current, current) == 0)
    return;
  CopyName(lastDirectory, current);
}

void TandemCmdWindow::WindowCommand(ItemVal id, ItemVal val, CmdType cType) {
  switch (id) {
  case idLoadLeft:
  case idLoadRight:
    LoadPicture(id);
    return;
  case idMake3D:
    MakeAnaglyph();
    return;
  case idShowLeft:
  case idShowRight:
  case idShow3D:
    ShowPicture(id);
    return;
  case idSave3D:
    SaveAnaglyph();
    return;
  case idAdjust:
    // A second command while the dialog is open does nothing.
    if (!adjDialog->IsDisplayed())
      adjDialog->ShowDialog("");
    return;
  case idHelpContents:
    WinHelpA(winHandle(), "Zeb3d.hlp", HELP_CONTEXT, 10);
    return;
  case idAbout:
    Notice(kAboutText);
    return;
  default:
    // Takes the ids without a case above, such as M_Exit from the File menu.
    vCmdWindow::WindowCommand(id, val, cType);
    return;
  }
}

void TandemCmdWindow::LoadPicture(ItemVal id) {
  char chosen[kFileNameSize];
  // The dialog works on a copy, so cancelling leaves lastFileName as it was. An empty name counts
  // as cancelled.
  CopyName(chosen, lastFileName);
  vFileSelect select(this, "File Select");
  if (!select.FileSelect("Open TGA File", chosen, kFileNameSize - 1, tgaFilters,
                         tgaFilterIndex) ||
      chosen[0] == '\0')
    return;

  const bool left = id == idLoadLeft;
  char *sideName = left ? leftFileName : rightFileName;
  CopyName(sideName, chosen);
  // Stored before the load, because NoticeFailure shows lastFileName when the file cannot be
  // opened.
  CopyName(lastFileName, chosen);
  RememberDirectory();
  // Set before LoadTGA, which is given only the name and not the side.
  canvasPane->viewMode = left ? kViewLeft : kViewRight;

  NoticeFailure(OutcomeOf(Operation::kLoad, canvasPane->LoadTGA(sideName)));
  // Set after a failure too, because the view mode has changed either way.
  SetString(idStatus, left ? "Viewing Left Eye" : "Viewing Right Eye");
}

void TandemCmdWindow::MakeAnaglyph() {
  canvasPane->viewMode = kViewAnaglyph;
  NoticeFailure(OutcomeOf(Operation::kBuild, canvasPane->Make3D()));
  SetString(idStatus, "Viewing 3D");
}

void TandemCmdWindow::ShowPicture(ItemVal id) {
  static constexpr struct {
    ItemVal id;
    ViewMode mode;
    const char *status;
  } kShows[] = {
      {idShowLeft, kViewLeft, "Viewing Left Eye"},
      {idShowRight, kViewRight, "Viewing Right Eye"},
      {idShow3D, kViewAnaglyph, "Viewing 3D"},
  };
  for (const auto &show : kShows) {
    if (show.id != id)
      continue;
    // ShowView takes no argument, so the mode must be set first.
    canvasPane->viewMode = show.mode;
    canvasPane->ShowView();
    SetString(idStatus, show.status);
    return;
  }
}

void TandemCmdWindow::SaveAnaglyph() {
  char chosen[kFileNameSize];
  // Starts from the name last loaded or saved, whichever came later; an accepted name in turn
  // becomes the start of the next dialog.
  CopyName(chosen, lastFileName);
  vFileSelect select(this, "File Select");
  if (!select.FileSelectSave("Save TGA File", chosen, kFileNameSize - 1,
                             tgaFilters, tgaFilterIndex) ||
      chosen[0] == '\0')
    return;

  CopyName(lastFileName, chosen);
  RememberDirectory();
  // The stored copy is passed, so the name used for the file and the name a notice shows are the
  // same.
  NoticeFailure(OutcomeOf(Operation::kSave, canvasPane->SaveTGA(lastFileName)));
}
