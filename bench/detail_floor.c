/* detail_floor: the least a program must do to write the detail lines of a
 * report: map the index and the data file, walk the index, and put each
 * record's fields, as stored, into the lines of its slot, written through
 * one 64 KiB buffer. No headings, no page breaks, no value rules: the floor
 * that the detail report is measured against.
 *
 *   detail_floor NAME.INX NAME.DTA ENTRY_SIZE RECORD_LENGTH ACROSS STEP LAYOUT
 *
 * ENTRY_SIZE: bytes of an index entry (2 x fields + 2), its last two the
 * little-endian record number counted from 1; an entry that starts with '\\'
 * ends the index, one that starts with '/' is skipped. ACROSS: records side
 * by side; STEP: columns from one slot's start to the next. LAYOUT: the line
 * groups of a record separated by '/', each a comma list of INDENT:START:LENGTH
 * (blanks before the field, its 0-based offset and length in the record).
 * A slot that is not the last is padded to the next slot's start after each
 * group; the lines of a set of slots are written when the last is filled,
 * and what a partial set holds at the end, each unless it holds only blanks.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { k_out = 1 << 16, k_line = 1 << 14, k_max_fields = 64, k_max_groups = 16 };

struct field { int indent, start, length; };

static char out[k_out];
static size_t used;

static void flush_out(void) {
  size_t done = 0;
  while (done < used) {
    ssize_t n = write(1, out + done, used - done);
    if (n <= 0) {
      perror("write");
      exit(1);
    }
    done += (size_t)n;
  }
  used = 0;
}

static void put(const char *bytes, size_t n) {
  if (n > k_out - used) flush_out();
  memcpy(out + used, bytes, n);
  used += n;
}

/* A line of a set of slots, unless it holds only blanks. */
static void put_line(char *line, size_t n) {
  size_t i = 0;
  while (i < n && line[i] == ' ') ++i;
  if (i == n) return;
  line[n] = '\n';
  put(line, n + 1);
}

static const char *map_file(const char *path, size_t *size) {
  int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    perror(path);
    exit(1);
  }
  *size = (size_t)st.st_size;
  if (*size == 0) return "";
  void *p = mmap(NULL, *size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) {
    perror(path);
    exit(1);
  }
  close(fd);
  return p;
}

int main(int argc, char **argv) {
  if (argc != 8) {
    fprintf(stderr, "usage: detail_floor INX DTA ENTRY_SIZE RECORD_LENGTH ACROSS STEP LAYOUT\n");
    return 2;
  }
  size_t index_size, data_size;
  const char *index = map_file(argv[1], &index_size);
  const char *data = map_file(argv[2], &data_size);
  const size_t entry_size = strtoul(argv[3], NULL, 10);
  const size_t record_length = strtoul(argv[4], NULL, 10);
  const int across = atoi(argv[5]);
  const size_t step = strtoul(argv[6], NULL, 10);

  struct field fields[k_max_fields];
  int group_end[k_max_groups];  /* one past the last field of each group */
  int field_count = 0, group_count = 0;
  for (char *p = argv[7]; *p != '\0' && field_count < k_max_fields;) {
    struct field *f = &fields[field_count++];
    f->indent = (int)strtol(p, &p, 10);
    f->start = (int)strtol(p + 1, &p, 10);
    f->length = (int)strtol(p + 1, &p, 10);
    if ((*p == '/' || *p == '\0') && group_count < k_max_groups) group_end[group_count++] = field_count;
    if (*p != '\0') ++p;
  }
  size_t width = 0;
  for (int f = 0; f < field_count; ++f) width += (size_t)(fields[f].indent + fields[f].length);
  if (entry_size < 3 || across < 1 || group_count == 0 || width + step * (size_t)across >= k_line) {
    fprintf(stderr, "detail_floor: bad arguments\n");
    return 2;
  }

  static char lines[k_max_groups][k_line];
  size_t length[k_max_groups] = {0};
  static char blanks[k_line];
  memset(blanks, ' ', sizeof blanks);
  int slot = 0;
  for (size_t at = 0; at + entry_size <= index_size; at += entry_size) {
    const unsigned char *entry = (const unsigned char *)index + at;
    if (entry[0] == '\\') break;
    if (entry[0] == '/') continue;
    const size_t number = entry[entry_size - 2] | (size_t)entry[entry_size - 1] << 8;
    const size_t offset = (size_t)(unsigned short)(number - 1) * record_length;
    if (offset + record_length > data_size) {
      fprintf(stderr, "detail_floor: record %zu past the end of the data file\n", number);
      return 1;
    }
    const char *record = data + offset;
    int f = 0;
    for (int g = 0; g < group_count; ++g) {
      char *line = lines[g];
      size_t n = slot == 0 ? 0 : length[g];
      for (; f < group_end[g]; ++f) {
        memcpy(line + n, blanks, (size_t)fields[f].indent);
        n += (size_t)fields[f].indent;
        memcpy(line + n, record + fields[f].start, (size_t)fields[f].length);
        n += (size_t)fields[f].length;
      }
      const size_t next = (size_t)(slot + 1) * step;
      if (slot != across - 1 && n < next) {
        memcpy(line + n, blanks, next - n);
        n = next;
      }
      length[g] = n;
    }
    if (++slot == across) {
      for (int g = 0; g < group_count; ++g) put_line(lines[g], length[g]);
      slot = 0;
    }
  }
  if (slot != 0) {
    for (int g = 0; g < group_count; ++g) put_line(lines[g], length[g]);
  }
  flush_out();
  return 0;
}
