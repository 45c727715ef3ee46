/* Preloaded into ruff-onramp: as the program exits, writes its own peak RSS
   and that of the children it waited for (ruff), in KiB, to the file named by
   RSS_PROBE_REPORT. It takes itself out of the environment at start, so ruff
   runs without it. */
/* The C library's feature macro: POSIX and GNU declarations (unsetenv) under any -std. */
#define _GNU_SOURCE /* NOLINT(bugprone-reserved-identifier) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

static char report[4096];

__attribute__((constructor)) static void probe_start(void) {
  const char *path = getenv("RSS_PROBE_REPORT");
  if (path != NULL) {
    strncpy(report, path, sizeof report - 1);
  }
  unsetenv("RSS_PROBE_REPORT");
  unsetenv("LD_PRELOAD");
}

__attribute__((destructor)) static void probe_finish(void) {
  struct rusage self, children;
  if (report[0] == '\0' || getrusage(RUSAGE_SELF, &self) != 0 || getrusage(RUSAGE_CHILDREN, &children) != 0) {
    return;
  }
  FILE *file = fopen(report, "w");
  if (file == NULL) {
    return;
  }
  fprintf(file, "%ld %ld\n", self.ru_maxrss, children.ru_maxrss);
  fclose(file);
}
