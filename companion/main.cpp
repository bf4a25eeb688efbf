#include "companion/command_line.h"

int main(int argc, char** argv) { return brellan::companion::runCommandLine(argc, argv); }
