// The guarded maps and their SIGBUS handler. The table of guards is read by
// the handler, so its entries are plain words written in an order that a
// handler arriving at any moment can read: the size is set last when a guard
// is made and cleared first when it ends.

#include "platform/map_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/signals.h"

volatile std::sig_atomic_t g_map_faults = 0;

namespace {

// A run maps two data files; tests and fuzz targets make and end maps one
// after another.
constexpr int k_guard_count = 8;

struct Guard {
  volatile uintptr_t base = 0;
  volatile size_t size = 0;  // 0: the slot is free
  volatile std::sig_atomic_t faulted = 0;
};

Guard g_guards[k_guard_count];
bool g_installed = false;
// Read before any guard is made: sysconf is not for a signal handler.
volatile uintptr_t g_page_size = 4096;

void on_bus_error(int sig, siginfo_t* info, void*) {
  // A SIGBUS sent by a program (kill) names no address.
  const uintptr_t at = info != nullptr && info->si_code > 0
                           ? reinterpret_cast<uintptr_t>(info->si_addr)
                           : 0;
  for (Guard& g : g_guards) {
    const size_t size = g.size;
    const uintptr_t base = g.base;
    if (size == 0 || at < base || at - base >= size) continue;
    const int saved = errno;
    const uintptr_t page = g_page_size;
    const uintptr_t from = at & ~(page - 1);
    const uintptr_t to = (base + size + page - 1) & ~(page - 1);
    void* zeros = mmap(reinterpret_cast<void*>(from), to - from, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    errno = saved;
    if (zeros == MAP_FAILED) break;
    g.faulted = 1;
    g_map_faults = g_map_faults + 1;
    return;  // the read is made again, and finds zeros
  }
  end_process_by_signal(sig);
}

}  // namespace

void install_map_fault_handler() {
  if (g_installed) return;
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) g_page_size = static_cast<uintptr_t>(page);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = on_bus_error;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  g_installed = sigaction(SIGBUS, &action, nullptr) == 0;
}

int guard_map(const void* base, size_t size) {
  if (base == nullptr || size == 0) return -1;
  install_map_fault_handler();
  for (int i = 0; i < k_guard_count; ++i) {
    Guard& g = g_guards[i];
    if (g.size != 0) continue;
    g.faulted = 0;
    g.base = reinterpret_cast<uintptr_t>(base);
    g.size = size;
    return i;
  }
  return -1;
}

void unguard_map(int guard) {
  if (guard < 0 || guard >= k_guard_count) return;
  g_guards[guard].size = 0;
  g_guards[guard].base = 0;
}

bool map_faulted(int guard) {
  return guard >= 0 && guard < k_guard_count && g_guards[guard].faulted != 0;
}
