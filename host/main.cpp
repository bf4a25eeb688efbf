#include "host/cli/cli.h"

int main(int argc, char** argv) { return brellan::host::runCommandLine(argc, argv); }
