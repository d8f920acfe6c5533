#include "view/tandemcanvaspane.h"

int TandemCanvasPane::Make3D() { return 2; }
int TandemCanvasPane::MakeColored3D() { return 0; }
