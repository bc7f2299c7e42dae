#include "application_src/host_main.h"

int main(int argc, char** argv) { return app::host_main(argc, argv); }
