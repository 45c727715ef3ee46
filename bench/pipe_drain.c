/* Starts argv[1..] with stdin from /dev/null, stdout into a pipe enlarged to
   1 MiB and stderr into a second pipe, and reads both in 256 KiB reads until
   end-of-file, throwing the bytes away: ruff-onramp's process side without
   the parse. With PIPE_SPIN set it reads without blocking in a busy loop
   instead of sleeping in poll, so the writer never has to wake it; with
   PIPE_NAP_US set it sleeps that many microseconds after each read, so that
   ruff's writes pile up in the pipe instead of each waking the reader. */
/* The C library's feature macro: pipe2 and F_SETPIPE_SZ are GNU extensions. */
#define _GNU_SOURCE /* NOLINT(bugprone-reserved-identifier) */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv) {
  static char buffer[256 * 1024];
  int out[2], err[2];
  if (argc < 2 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return 101;
  }
  (void)fcntl(out[0], F_SETPIPE_SZ, 1024 * 1024);
  const int spin = getenv("PIPE_SPIN") != NULL;
  const long nap_us = getenv("PIPE_NAP_US") != NULL ? atol(getenv("PIPE_NAP_US")) : 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid;
  if (posix_spawnp(&pid, argv[1], &actions, NULL, argv + 1, environ) != 0) {
    return 101;
  }
  close(out[1]);
  close(err[1]);
  struct pollfd polled[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  if (spin) {
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
  }
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (!spin && poll(polled, 2, -1) < 0) {
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (polled[i].fd < 0 || (!spin && polled[i].revents == 0)) {
        continue;
      }
      const ssize_t got = read(polled[i].fd, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        close(polled[i].fd);
        polled[i].fd = -1;
        --open_pipes;
      } else if (got > 0 && nap_us > 0) {
        usleep((useconds_t)nap_us);
      }
    }
  }
  int status;
  return waitpid(pid, &status, 0) == pid ? 0 : 101;
}
