/* Starts a program and watches the whole X screen until it stops changing:
   prints, as JSON, the time (ms after the start) at which each new picture
   appeared. The first picture after the empty screen is the window's first
   frame; the last one is the finished view.
     screen_watch SETTLE_MS TIMEOUT_MS PROGRAM [ARGS...] */
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "screen_capture.h"

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static uint64_t picture_hash(const ScreenCapture* capture) {
  const uint64_t mask = (uint64_t)capture->shown_bits << 32 | capture->shown_bits;
  uint64_t hash = 1469598103934665603ULL;
  const uint64_t* words = (const uint64_t*)capture->image->data;
  for (size_t i = 0; i < capture->size / sizeof(uint64_t); ++i) {
    hash = (hash ^ (words[i] & mask)) * 1099511628211ULL;
  }
  return hash;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s SETTLE_MS TIMEOUT_MS PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const double settle = atof(argv[1]);
  const double timeout = atof(argv[2]);
  ScreenCapture capture;
  if (!screen_capture_open(&capture)) {
    fprintf(stderr, "no X display with shared memory\n");
    return 2;
  }
  screen_capture_take(&capture);
  uint64_t last = picture_hash(&capture);

  const double start = now_ms();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  double last_change = start;
  printf("{\"frames\": [");
  int frames = 0;
  for (;;) {
    screen_capture_take(&capture);
    const double t = now_ms();
    const uint64_t hash = picture_hash(&capture);
    if (hash != last) {
      printf("%s[%.1f, \"%016llx\"]", frames++ ? ", " : "", t - start, (unsigned long long)hash);
      last = hash;
      last_change = t;
    }
    if (frames > 0 && t - last_change >= settle) break;
    if (t - start >= timeout) break;
    int status;
    if (waitpid(child, &status, WNOHANG) == child) break;
  }
  printf("]}\n");
  fflush(stdout);
  kill(-child, SIGTERM);
  waitpid(child, NULL, 0);
  screen_capture_close(&capture);
  return 0;
}
