/*
 * A pane deletes its widget unless Qt already has, which leaves the pointer null.
 */
#include "v/vpane.h"

vPane::~vPane() { delete widget; }
