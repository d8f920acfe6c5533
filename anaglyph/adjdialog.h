#ifndef ANAGLYPH_ADJDIALOG_H
#define ANAGLYPH_ADJDIALOG_H

#include "v/vdialog.h"

// Control ids of the Adjustments dialog.
enum AdjustmentId : ItemVal {
  idBrightnessLabel = 1000,
  idCrossSpacer = 1001,
  idMoveCaption = 1002,
  idPointCaption = 1003,
  idBrightnessSlider = 1004,
  idBrightnessText = 1005,
  idOffsetText = 1006,
  idDeltaCaption = 1007,
  idLeftPointText = 1009,
  idRightPointText = 1010,
  idMoveFrame = 1011,
  idBrightnessFrame = 1012,
  idPointFrame = 1013,
  idHideSpacer = 1014,
  idIndentSpacer = 1015,
  idPointSpacer = 1017,
  idColoredSpacer = 1018,
  idMoveUp = 1019,
  idMoveLeft = 1020,
  idCenter = 1021,
  idMoveRight = 1022,
  idMoveDown = 1023,
  idUpSpacer = 1024,
  idDownSpacer = 1025,
  idAdjustByPoints = 1026,
  idUpdatePoints = 1027,
  idColored = 1028,
  idStepSpinner = 1029,
};

// The modeless "Adjustments" dialog. It changes the alignment settings and
// shows them; it never builds or draws a picture, the next "Zeb 3D" does.
class AdjDialog : public vDialog {
public:
  AdjDialog(vWindow *parent, const char *title);
  ~AdjDialog() override;

  void DialogCommand(ItemVal id, ItemVal val, CmdType cType) override;
  void DialogDisplayed() override;

private:
  void ShowOffset();
  void ShowPoints();
};

#endif
