/*
 * Starts the program; rondax_main does the work and gives the exit status.
 */
#include "run/rondax.h"

int main(int argc, char** argv) { return rondax_main(argc, argv); }
