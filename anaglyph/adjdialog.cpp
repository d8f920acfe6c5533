/*
 * Turns presses in the Adjustments dialog into new values of the shared alignSettings and echoes
 * them as text. A static table describes the controls, and a second one gives them their
 * accessible texts by id. When the dialog appears, the texts and the colour check box are filled
 * from the settings; after that each command updates the settings first and then the text that
 * shows them. The class keeps no values of its own, so the settings outlive the dialog and the
 * next anaglyph reads them from alignSettings.
 */
#include "anaglyph/adjdialog.h"

#include "anaglyph/alignsettings.h"

#include <cstdint>
#include <cstdio>

namespace {

// The starting texts of the text items; their lengths set the items' widths.
char brightnessText[] = "darker                00              lighter";
// The zeros are placeholders: ShowPoints replaces the whole text, caption included, as soon as the
// dialog is displayed.
char leftPointText[] = "  Left point=000,000";
char rightPointText[] = "  Right point=000,000";
// Also a placeholder, which ShowOffset overwrites with the current shift when the dialog is
// displayed and after each change of it.
char offsetText[] = " X-000 Y-000";
char deltaText[] = "  Delta";

// The titles made of spaces set the widths of spacers and so the layout.
// clang-format off
CommandObject adjustmentCommands[] = {
  {C_Frame,     idBrightnessFrame,  0,  "",                            noList,         CA_NoBorder, 1, noFrame,           0,               0,                  0,   nullptr},
  {C_Blank,     idColoredSpacer,    0,  "          ",                  noList,         CA_None,     0, noFrame,           0,               0,                  0,   nullptr},
  {C_CheckBox,  idColored,          0,  "Colored 3d ",                 noList,         CA_NoBorder, 1, noFrame,           idColoredSpacer, 0,                  0,   nullptr},
  {C_Label,     idBrightnessLabel,  0,  "                 Brightness", noList,         CA_None,     1, noFrame,           0,               idColored,          0,   nullptr},
  {C_Slider,    idBrightnessSlider, 50, "",                            noList,         CA_None,     1, idBrightnessFrame, 0,               idBrightnessLabel,  0,   nullptr},
  {C_Text,      idBrightnessText,   0,  "",                            brightnessText, CA_NoBorder, 1, idBrightnessFrame, 0,               idBrightnessSlider, 110, nullptr},
  {C_Blank,     idIndentSpacer,     0,  "  ",                          noList,         CA_None,     0, noFrame,           0,               idBrightnessFrame,  0,   nullptr},
  {C_Frame,     idPointFrame,       0,  "",                            noList,         CA_None,     1, noFrame,           idIndentSpacer,  idBrightnessFrame,  0,   nullptr},
  {C_Label,     idPointCaption,     0,  "         Position by point",  noList,         CA_None,     1, idPointFrame,      0,               0,                  0,   nullptr},
  {C_Text,      idLeftPointText,    0,  "",                            leftPointText,  CA_NoBorder, 0, idPointFrame,      0,               idPointCaption,     0,   nullptr},
  {C_Text,      idRightPointText,   0,  "",                            rightPointText, CA_NoBorder, 0, idPointFrame,      0,               idLeftPointText,    0,   nullptr},
  {C_Button,    idUpdatePoints,     0,  "update",                      noList,         CA_None,     1, idPointFrame,      0,               idRightPointText,   0,   "Points shown updated"},
  {C_Blank,     idPointSpacer,      0,  "  ",                          noList,         CA_None,     0, idPointFrame,      idUpdatePoints,  idRightPointText,   0,   nullptr},
  {C_Button,    idAdjustByPoints,   0,  "Adjust",                      noList,         CA_None,     1, idPointFrame,      idPointSpacer,   idRightPointText,   0,   "Make sure points where selected"},
  {C_Frame,     idMoveFrame,        0,  "",                            noList,         CA_None,     1, noFrame,           idIndentSpacer,  idPointFrame,       0,   nullptr},
  {C_Label,     idMoveCaption,      0,  "    Position Left Picture",   noList,         CA_None,     1, idMoveFrame,       0,               0,                  0,   nullptr},
  {C_Label,     idCrossSpacer,      0,  "                       ",     noList,         CA_None,     1, idMoveFrame,       0,               idMoveCaption,      0,   nullptr},
  {C_Button,    idUpSpacer,         0,  "U",                           noList,         CA_Hidden,   1, idMoveFrame,       0,               idCrossSpacer,      0,   nullptr},
  {C_Button,    idMoveUp,           0,  "U",                           noList,         CA_None,     1, idMoveFrame,       idUpSpacer,      idCrossSpacer,      0,   "Move up"},
  {C_Button,    idMoveLeft,         0,  "L",                           noList,         CA_None,     1, idMoveFrame,       0,               idMoveUp,           0,   "Move left"},
  {C_Button,    idCenter,           0,  "X",                           noList,         CA_None,     1, idMoveFrame,       idMoveLeft,      idMoveUp,           0,   "Center"},
  {C_Button,    idMoveRight,        0,  "R",                           noList,         CA_None,     1, idMoveFrame,       idCenter,        idMoveUp,           0,   "Move Right"},
  {C_Button,    idDownSpacer,       0,  "D",                           noList,         CA_Hidden,   1, idMoveFrame,       0,               idMoveLeft,         0,   nullptr},
  {C_Button,    idMoveDown,         0,  "D",                           noList,         CA_None,     1, idMoveFrame,       idDownSpacer,    idMoveLeft,         0,   "Move Down"},
  {C_Text,      idOffsetText,       0,  "",                            offsetText,     CA_NoBorder, 1, idMoveFrame,       0,               idMoveDown,         0,   nullptr},
  {C_Text,      idDeltaCaption,     0,  "",                            deltaText,      CA_NoBorder, 1, idMoveFrame,       idCrossSpacer,   idMoveUp,           0,   nullptr},
  {C_Spinner,   idStepSpinner,      1,  " ",                           noList,         0x1000,      1, idMoveFrame,       idCrossSpacer,   idDeltaCaption,     16,  nullptr},
  {C_Blank,     idHideSpacer,       0,  "              ",              noList,         CA_None,     0, noFrame,           0,               idMoveFrame,        0,   nullptr},
  {C_Button,    M_OK,               0,  " Hide ",                      noList,         CA_None,     1, noFrame,           idHideSpacer,    idMoveFrame,        0,   nullptr},
  {C_EndOfList, 0,                  0,  nullptr,                       noList,         CA_None,     0, noFrame,           0,               0,                  0,   nullptr},
};
// clang-format on

// What a screen reader says beside the texts: the slider and the spinner show
// none, the letters and the shift say little without the dialog's layout.
constexpr vAccessibleText adjustmentAccessibleTexts[] = {
    {idColored, nullptr,
     "Checked, the next Zeb 3D makes a coloured anaglyph, in which each eye "
     "keeps its own colours; clear, a monochrome one"},
    {idBrightnessSlider, "Brightness",
     "Makes the next anaglyph darker or lighter: 0 takes 50 from every "
     "channel, 100 adds 50, 50 in the middle changes nothing"},
    {idUpdatePoints, nullptr,
     "Shows the points last clicked in the left and the right picture"},
    {idAdjustByPoints, nullptr,
     "Shifts the left picture so that its point meets the right picture's "
     "point; make sure both points were clicked first"},
    {idMoveUp, nullptr, "Moves the left picture up by Delta pixels"},
    {idMoveLeft, nullptr, "Moves the left picture left by Delta pixels"},
    {idCenter, nullptr, "Puts the left picture back on the right one"},
    {idMoveRight, nullptr, "Moves the left picture right by Delta pixels"},
    {idMoveDown, nullptr, "Moves the left picture down by Delta pixels"},
    {idOffsetText, nullptr,
     "How far the left picture is shifted, in pixels: dX to the right, dY "
     "upwards"},
    {idStepSpinner, "Delta",
     "How many pixels U, D, L and R move the left picture at each press"},
    {M_OK, nullptr,
     "Closes the Adjustments dialog; its settings stay until the program "
     "ends"},
};

// Room for a format with two 32-bit values, each written in full.
constexpr int kTextSize = 64;

} // namespace

// Builds the controls from the table and attaches the accessible texts to them through the same
// ids, so a control whose id changes must change in both tables. No setting is read here; that
// waits for DialogDisplayed.
AdjDialog::AdjDialog(vWindow *parent, const char *title)
    : vDialog(parent, 0, title) {
  AddDialogCmds(adjustmentCommands);
  AddAccessibleTexts(adjustmentAccessibleTexts);
}

AdjDialog::~AdjDialog() = default;

// Brings the controls in line with settings that may have changed before the dialog appeared: the
// shift and the colour choice can come from earlier use, and the points from clicks in the
// pictures. Brightness and step are not written here; the table starts their controls at 50 and 1,
// which match the default settings 0 and 1.
void AdjDialog::DialogDisplayed() {
  SetDialogPosition(420, 10);
  ShowOffset();
  ShowPoints();
  SetValue(idColored, alignSettings.colored, Value);
}

// Applies one control's new value to alignSettings, refreshes the text that depends on it, and
// then hands the command to the base class. Ids without a case, such as M_OK from the Hide button,
// change no setting and are left to the base class alone.
void AdjDialog::DialogCommand(ItemVal id, ItemVal val, CmdType cType) {
  // A reference, not a copy: each assignment below changes the settings the next anaglyph is made
  // with.
  AlignSettings &s = alignSettings;
  switch (id) {
  case idBrightnessSlider: {
    // The slider's middle is neutral, so its 0 to 100 becomes -50 to 50: a slider at 75 stores 25,
    // one at 20 stores -30.
    s.brightness = val - 50;
    char text[kTextSize];
    // The whole line is rewritten, because the number sits between the two captions in a single
    // text item. Even a value of 11 characters fits in kTextSize.
    std::snprintf(text, sizeof text,
                  "darker                %d              lighter",
                  s.brightness);
    SetString(idBrightnessText, text);
    break;
  }
  case idMoveUp:
    // Up is negative because dy counts downwards. The step is widened before it is negated, since
    // negating the lowest 32-bit value in 32 bits would overflow.
    s.dy = AddClamped(s.dy, -std::int64_t{s.step});
    ShowOffset();
    break;
  case idMoveLeft:
    // Left is negative dx: with dx at 3 and a step of 5 the shift becomes -2, and the text is
    // refreshed from the stored result.
    s.dx = AddClamped(s.dx, -std::int64_t{s.step});
    ShowOffset();
    break;
  case idCenter:
    // Both parts are cleared before the text is refreshed, so it never shows a half-reset shift.
    s.dx = 0;
    s.dy = 0;
    ShowOffset();
    break;
  case idMoveRight:
    // No widening is spelled out here, as the step is not negated and AddClamped takes it as 64
    // bits anyway.
    s.dx = AddClamped(s.dx, s.step);
    ShowOffset();
    break;
  case idMoveDown:
    s.dy = AddClamped(s.dy, s.step);
    ShowOffset();
    break;
  case idAdjustByPoints:
    // The shift is set from the points alone and replaces any earlier one, so pressing twice gives
    // the same result. With the left point at (120, 80) and the right at (100, 85), dx is -20 and
    // dy is 5; the output at (100, 85) then takes its red from the left picture at (100 + 20, 85 -
    // 5), which is the left point. The difference is formed in 64 bits and clamped.
    s.dx = AddClamped(s.rightPoint.x, -std::int64_t{s.leftPoint.x});
    s.dy = AddClamped(s.rightPoint.y, -std::int64_t{s.leftPoint.y});
    ShowOffset();
    break;
  case idUpdatePoints:
    // The point texts are refreshed just here and when the dialog is displayed, so they can lag
    // behind newer clicks. Adjust works from the stored points, not from the texts.
    ShowPoints();
    break;
  case idColored:
    // Stored as the control reports it; the composing code treats exactly 1 as coloured and any
    // other value as monochrome.
    s.colored = val;
    break;
  case idStepSpinner:
    // Takes effect from the next move press and leaves the present shift alone. No range is
    // enforced here; AddClamped keeps the shift within 32 bits whatever the step.
    s.step = val;
    break;
  default:
    break;
  }
  // Reached from every case, since each one breaks rather than returns, so the base class sees
  // handled commands too, after the settings have changed.
  vDialog::DialogCommand(id, val, cType);
}

// Writes the stored shift with the vertical part's sign turned round. Two presses of U with a step
// of 5 from the centre leave dy at -10 and show " dX= 0 dY= 10". Call it after any change to dx or
// dy, as nothing else updates this text.
void AdjDialog::ShowOffset() {
  // dY counts upwards; negating in 64 bits keeps -2147483648 whole.
  char text[kTextSize];
  std::snprintf(text, sizeof text, " dX= %d dY= %lld", alignSettings.dx,
                -static_cast<long long>(alignSettings.dy));
  SetString(idOffsetText, text);
}

// Formats both points from the settings, one after the other through the same buffer. Points never
// clicked show as <0,0>, their default.
void AdjDialog::ShowPoints() {
  const AlignSettings &s = alignSettings;
  char text[kTextSize];
  std::snprintf(text, sizeof text, "  Left point=<%d,%d>", s.leftPoint.x,
                s.leftPoint.y);
  SetString(idLeftPointText, text);
  std::snprintf(text, sizeof text, "  Right point=<%d,%d>", s.rightPoint.x,
                s.rightPoint.y);
  SetString(idRightPointText, text);
}
