#pragma once

#include <string>
#include <vector>

#include "platform/terminal.h"
#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

class Output;
class TextReader;

// The set-up sequence: banner, usage or help, the primary definition file,
// the command line, the structure listing, the value buffers, the files and
// the selection criteria. Builds `report`, and in `state` the buffers the
// scan reads into. Every other ending (the usage screens, the help menu, the
// structure listing, an error) ends the run (ExitRequest).
void run_setup(const std::vector<std::string>& args, const TerminalInfo& terminal,
              ReportDefinition& report, ScanState& state, Output& out, TextReader& criteria);
