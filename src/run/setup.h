#pragma once

#include <string>
#include <vector>

#include "platform/terminal.h"
#include "reportdef/report.h"

class Output;
class TextReader;

// The set-up sequence: banner, usage or help, the primary definition file,
// the command line, the structure listing, the value buffers, the files and
// the selection criteria. Returns 0 when the scan can begin.
int run_setup(const std::vector<std::string>& args, const TerminalInfo& terminal,
              Report& report, Output& out, TextReader& criteria);
