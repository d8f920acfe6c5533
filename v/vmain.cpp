#include "v/vapp.h"

int main(int argc, char **argv) { return vApp::Run(argc, argv); }
