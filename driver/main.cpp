// The tamro2cpp executable: the command line as UTF-8 on every system, and
// standard streams that pass the header's bytes unchanged.
#include "driver/driver.h"
#include "driver/platform.h"

#ifdef _WIN32
// Windows gives the arguments in their own wide form only to wmain; main would get them in the
// code page of the moment.
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  const tamro::utf8_command_line command_line(argc, argv);
  tamro::use_binary_standard_streams();
  return tamro::run(command_line.count(), command_line.values());
}
