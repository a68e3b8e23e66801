// DOS-style file lookup. DOS file names carry no letter case, so a database
// made there may be named SALES.HDR on disk and asked for as sales.hdr (or the
// other way round). The directory part is used as typed; only the last part
// of the name is matched with the letters A-Z/a-z folded.

#include "platform/file_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_text.h"
#include "platform/signals.h"

std::string find_dos_file(std::string_view path) {
  std::string exact(path);
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string dir = slash == std::string_view::npos ? std::string(".")
                                                    : std::string(path.substr(0, slash + 1));
  if (name.empty() || name == "." || name == "..") return exact;

  // The exact name wins; an error other than "no such file" is that name's
  // own error and is left for the open to report.
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0 || errno != ENOENT) return exact;

  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return exact;
  std::string best;
  bool found = false;
  while (struct dirent* entry = readdir(d)) {
    std::string_view candidate(entry->d_name);
    if (candidate == name) {  // appeared since the lstat
      closedir(d);
      return exact;
    }
    if (!equal_folded(candidate, name)) continue;
    if (!found || candidate < std::string_view(best)) {
      best.assign(candidate);
      found = true;
    }
  }
  closedir(d);
  if (!found) return exact;
  return slash == std::string_view::npos ? best : dir + best;
}

int open_dos_file(std::string_view path) {
  std::string name = find_dos_file(path);
  for (;;) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
    check_signals();
  }
}
