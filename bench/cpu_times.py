#!/usr/bin/env python3
"""CPU time of commands, measured on the process itself.

    cpu_times.py REPS NAME OUTFILE 'ARGV...' [NAME OUTFILE 'ARGV...' ...]

Each command (ARGV split on blanks, no shell) runs with standard input from
/dev/null, standard output to OUTFILE and standard error to /dev/null: once
to warm the page cache, then REPS times, the commands interleaved. The CPU
time of a run (user + system) is the one the kernel reports for that child
when it ends (wait4), so nothing of a shell or of this script is counted.
Prints one line per command: NAME, then the medians of CPU and wall time in
milliseconds, and the exit status of its last run.
"""

import os
import statistics
import sys
import time


def run(argv, out_path):
    devnull_in = os.open(os.devnull, os.O_RDONLY)
    devnull_err = os.open(os.devnull, os.O_WRONLY)
    out = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    t0 = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, devnull_in, 0),
                                        (os.POSIX_SPAWN_DUP2, out, 1),
                                        (os.POSIX_SPAWN_DUP2, devnull_err, 2)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - t0
    for fd in (devnull_in, devnull_err, out):
        os.close(fd)
    return (usage.ru_utime + usage.ru_stime) * 1000, wall * 1000, os.waitstatus_to_exitcode(status)


def main(args):
    reps = int(args[0])
    cases = [(args[i], args[i + 1], args[i + 2].split()) for i in range(1, len(args) - 2, 3)]
    cpu = {name: [] for name, _, _ in cases}
    wall = {name: [] for name, _, _ in cases}
    status = {}
    for name, out, argv in cases:
        run(argv, out)
    for _ in range(reps):
        for name, out, argv in cases:
            c, w, s = run(argv, out)
            cpu[name].append(c)
            wall[name].append(w)
            status[name] = s
    for name, _, _ in cases:
        print("%s %.1f %.1f %d" % (name, statistics.median(cpu[name]),
                                   statistics.median(wall[name]), status[name]))


if __name__ == "__main__":
    main(sys.argv[1:])
