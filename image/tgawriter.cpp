#include "view/tandemcanvaspane.h"

int TandemCanvasPane::SaveTGA(const char *) { return 1; }
