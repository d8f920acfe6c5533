#ifndef V_VDEFS_H
#define V_VDEFS_H

// Basic types, command kinds, attributes and the framework's standard ids.

using ItemVal = int;
using vKey = unsigned int;

enum CmdType : int {
  C_EndOfList = 0,
  C_Blank = 2,
  C_Button = 4,
  C_CheckBox = 5,
  C_Frame = 10,
  C_IconButton = 12,
  C_Label = 13,
  C_Menu = 15,
  C_Slider = 19,
  C_Spinner = 21,
  C_Text = 23,
};

using CmdAttribute = unsigned int;
constexpr CmdAttribute CA_None = 0;
constexpr CmdAttribute CA_Hidden = 0x10;
constexpr CmdAttribute CA_NoBorder = 0x400;

// What a dialog's SetValue changes.
enum ItemSetType : int {
  Checked = 0,
  Sensitive = 1,
  Value = 2,
  Hidden = 3,
};

// Standard ids.
constexpr ItemVal M_File = 32000;
constexpr ItemVal M_Line = 32090;
constexpr ItemVal M_Exit = 32108;
constexpr ItemVal M_OK = 32152;

#endif
