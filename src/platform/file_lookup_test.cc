// DOS-style file lookup: exact name first, then letters folded, byte order.

#include "platform/file_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"

namespace {

// Each case gets its own directory, so a file made for one cannot match in another. Whole paths
// are compared because find_dos_file returns the directory part joined to the name it picked.
TEST(FileLookup, FindsTheNameAsDosWould) {
  struct Case {
    const char* label;
    std::vector<std::string> files;  // in the directory
    std::string wanted;
    std::string found;
  };
  // The "exact wins" and "byte order" rows need a file system that tells letter case apart. In the
  // byte order row all three names fold alike; "SALES.hdr" wins because 'S' sorts before 's' and
  // then 'A' (65) before 'a' (97).
  const Case cases[] = {
      {"exact match", {"SALES.HDR"}, "SALES.HDR", "SALES.HDR"},
      {"lower case on disk", {"sales.hdr"}, "SALES.HDR", "sales.hdr"},
      {"upper case on disk", {"SALES.HDR"}, "sales.hdr", "SALES.HDR"},
      {"exact wins over folded", {"SALES.HDR", "Sales.hdr", "sales.hdr"}, "Sales.hdr", "Sales.hdr"},
      {"first in byte order", {"sales.hdr", "Sales.HDR", "SALES.hdr"}, "SaLeS.HdR", "SALES.hdr"},
      {"none: the exact name", {"OTHER.HDR"}, "SALES.HDR", "SALES.HDR"},
      {"a longer name does not match", {"SALES.HDRX"}, "sales.hdr", "sales.hdr"},
      {"only A-Z folded", {"CAF\xc3\x89.HDR"}, "caf\xc3\xa9.hdr", "caf\xc3\xa9.hdr"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& f : c.files) write_file(dir.file(f), f);
    EXPECT_EQ(find_dos_file(dir.file(c.wanted)), dir.file(c.found)) << c.label;
  }
}

TEST(FileLookup, DirectoryPartIsUsedAsTyped) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("Data").c_str(), 0755), 0);
  write_file(dir.file("Data/sales.hdr"), "x");
  EXPECT_EQ(find_dos_file(dir.file("Data/SALES.HDR")), dir.file("Data/sales.hdr"));
  // Only the last part is folded: "DATA" does not exist, opendir fails, and the path comes back as
  // typed.
  EXPECT_EQ(find_dos_file(dir.file("DATA/SALES.HDR")), dir.file("DATA/SALES.HDR"));
  errno = 0;
  EXPECT_EQ(open_dos_file(dir.file("DATA/SALES.HDR")), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(FileLookup, NameWithoutDirectoryIsLookedUpHere) {
  TempDir dir;
  write_file(dir.file("sales.inx"), "x");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string found = find_dos_file("SALES.INX");
  // The working directory belongs to the whole process, so it is put back before the result is
  // checked. The name has no slash, so "." is searched and no "./" is added to the result.
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(found, "sales.inx");
}

TEST(FileLookup, OpensReadOnlyAndCloseOnExec) {
  TempDir dir;
  write_file(dir.file("sales.dta"), "record");
  int fd = open_dos_file(dir.file("SALES.DTA"));
  ASSERT_GE(fd, 0);
  char buf[16];
  EXPECT_EQ(read(fd, buf, sizeof buf), 6);
  // F_GETFL returns other status flags too, so the access mode is masked out.
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  close(fd);

  errno = 0;
  EXPECT_EQ(open_dos_file(dir.file("NONE.DTA")), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
