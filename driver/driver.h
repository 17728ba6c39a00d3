// The command-line front end: scans the arguments, opens the template and the
// output, reads the template and writes its header.
//
//   tamro2cpp --output page.h page.tpl    writes page.h, exit status 0
//   tamro2cpp page.tpl extra.tpl          usage error, exit status 1
#pragma once

namespace tamro {

// Runs the tool on the command line; gives the exit status, 0 or 1.
int run(int argc, const char* const* argv);

} // namespace tamro
