#pragma once

// Maps of files that another program may shrink while they are read. A page
// of a map that lies past the file's new end raises SIGBUS when it is read.
// For a guarded map the handler puts pages of zeros in place of that page and
// the rest of the map, notes the fault and returns, so that the read goes on
// (and finds zeros) instead of ending the process. The reader then checks,
// after it is done with the bytes, whether the map still held them (see
// map_faulted) and reads them from the file when it did not.
//
// A SIGBUS anywhere else restores the terminal mode and ends the process by
// that signal, as its default would.

#include <csignal>
#include <cstddef>

// Registers [base, base + size) as a guarded map and installs the SIGBUS
// handler. Returns the guard's number, or -1 when no guard is left (the map
// must then not be read).
int guard_map(const void* base, size_t size);

// Ends the guard (before the map is unmapped).
void unguard_map(int guard);

// True when a read of guard `guard`'s map has met a page that the file no
// longer held: from that page on, the map reads as zeros.
bool map_faulted(int guard);

// Faults of all guarded maps so far; 0 in every run where no file shrank,
// so that a reader's check costs one load.
extern volatile std::sig_atomic_t g_map_faults;
inline bool any_map_faulted() { return g_map_faults != 0; }

// Installs the SIGBUS handler (also done by the first guard_map).
void install_map_fault_handler();
