// The tamro2cpp executable.
#include "driver/driver.h"

int main(int argc, char** argv) { return tamro::run(argc, argv); }
