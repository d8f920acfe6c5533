#include "view/tandemcanvaspane.h"

int TandemCanvasPane::LoadTGA(const char *) { return 1; }
