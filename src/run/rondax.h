#pragma once

// The whole run, as main calls it: start-up, set-up, scan, end. Returns the
// exit status.
int rondax_main(int argc, char** argv);
