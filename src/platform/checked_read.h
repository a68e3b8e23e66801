#pragma once

// Reading the terminal, standard input and the text files so that an ending
// signal is acted on (signals.h) whenever it comes.

#include <cstddef>

// read() that acts on an ending signal however it falls: before the read, or
// while it waits (the handlers also wake a self-pipe that the wait watches,
// so a signal just before the read cannot leave it blocked). With
// `timeout_ms` >= 0, gives -1 with errno ETIMEDOUT when nothing arrives in
// time. Otherwise what read() gives; EINTR never reaches the caller.
long read_checked(int fd, void* buffer, size_t size, int timeout_ms = -1);
