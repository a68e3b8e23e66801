/* cpu_time: runs one command and prints the CPU time it took (user plus
 * system, from the rusage of the finished child) in microseconds and its
 * peak resident memory in KiB, as one line "MICROSECONDS KIB" on standard
 * error, or appended to the file given with -t.
 *
 *   cpu_time [-C DIR] [-i IN] [-o OUT] [-e ERR] [-t TIMES] -- COMMAND [ARG ...]
 *
 * The redirections are made here rather than by a shell, so that no shell's
 * own start-up is counted: only the command's process is measured. OUT and
 * ERR are truncated before the command is started, by this program: freeing
 * what an earlier run wrote there (megabytes of a report) is not the
 * command's work, and a larger earlier output would otherwise cost the
 * command more. The exit
 * status is the command's (128 + the signal that ended it).
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

static void redirect(const char *path, int fd, int flags) {
  if (path == NULL) return;
  int f = open(path, flags, 0644);
  if (f < 0 || dup2(f, fd) < 0) {
    perror(path);
    _exit(127);
  }
  if (f != fd) close(f);
}

int main(int argc, char **argv) {
  const char *dir = NULL, *in = NULL, *out = NULL, *err = NULL, *times = NULL;
  int opt;
  while ((opt = getopt(argc, argv, "+C:i:o:e:t:")) != -1) {
    switch (opt) {
      case 'C': dir = optarg; break;
      case 'i': in = optarg; break;
      case 'o': out = optarg; break;
      case 'e': err = optarg; break;
      case 't': times = optarg; break;
      default:
        fprintf(stderr, "usage: cpu_time [-C DIR] [-i IN] [-o OUT] [-e ERR] [-t TIMES] -- COMMAND\n");
        return 2;
    }
  }
  if (optind >= argc) {
    fprintf(stderr, "cpu_time: no command\n");
    return 2;
  }
  /* Emptied here, before the fork, so that the child's open finds nothing
   * to free. */
  const char *emptied[] = {out, err};
  for (int i = 0; i < 2; ++i) {
    if (emptied[i] == NULL) continue;
    int f = open(emptied[i], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (f < 0) {
      perror(emptied[i]);
      return 1;
    }
    close(f);
  }
  pid_t pid = fork();
  if (pid < 0) {
    perror("fork");
    return 1;
  }
  if (pid == 0) {
    if (dir != NULL && chdir(dir) != 0) {
      perror(dir);
      _exit(127);
    }
    redirect(in, 0, O_RDONLY);
    redirect(out, 1, O_WRONLY | O_CREAT | O_TRUNC);
    redirect(err, 2, O_WRONLY | O_CREAT | O_TRUNC);
    execvp(argv[optind], argv + optind);
    perror(argv[optind]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) {
    perror("wait4");
    return 1;
  }
  long long us = (long long)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
                 usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  FILE *t = times != NULL ? fopen(times, "a") : stderr;
  if (t == NULL) {
    perror(times);
    return 1;
  }
  fprintf(t, "%lld %ld\n", us, usage.ru_maxrss);
  if (t != stderr) fclose(t);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
