/* Waits until the whole X screen has not changed for QUIET_MS (what an earlier
   action drew has arrived), prints "watching", then prints the wall-clock time
   (milliseconds since 1970) at which the screen next changes, or 0 when it does
   not change within TIMEOUT_MS.
     first_change QUIET_MS TIMEOUT_MS */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "screen_capture.h"

static double wall_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* A pause between two looks at the screen, so the watching takes little from the X server that draws. */
static void pause_briefly(void) {
  const struct timespec pause = {0, 4 * 1000 * 1000};
  nanosleep(&pause, NULL);
}

/* Takes a picture; 1 when it shows something other than `before`. */
static int changed_from(ScreenCapture* capture, const char* before) {
  pause_briefly();
  screen_capture_take(capture);
  const uint32_t* now = (const uint32_t*)capture->image->data;
  const uint32_t* then = (const uint32_t*)before;
  for (size_t i = 0; i < capture->size / sizeof(uint32_t); ++i) {
    if ((now[i] ^ then[i]) & capture->shown_bits) return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s QUIET_MS TIMEOUT_MS\n", argv[0]);
    return 2;
  }
  const double quiet = atof(argv[1]);
  const double timeout = atof(argv[2]);
  ScreenCapture capture;
  if (!screen_capture_open(&capture)) {
    fprintf(stderr, "no X display with shared memory\n");
    return 2;
  }
  char* before = malloc(capture.size);
  screen_capture_take(&capture);
  memcpy(before, capture.image->data, capture.size);
  for (double since = wall_ms(); wall_ms() - since < quiet;) {
    if (changed_from(&capture, before)) {
      memcpy(before, capture.image->data, capture.size);
      since = wall_ms();
    }
  }
  printf("watching\n");
  fflush(stdout);

  const double start = wall_ms();
  double changed = 0;
  while (!changed && wall_ms() - start < timeout) {
    if (changed_from(&capture, before)) changed = wall_ms();
  }
  printf("%.1f\n", changed);
  free(before);
  screen_capture_close(&capture);
  return 0;
}
