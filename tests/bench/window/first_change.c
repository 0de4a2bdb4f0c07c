/* Waits until the whole X screen has not changed for QUIET_MS (what an earlier
   action drew has arrived), prints "watching", then prints the wall-clock time
   (milliseconds since 1970) at which the screen next changes, or 0 when it does
   not change within TIMEOUT_MS.
     first_change QUIET_MS TIMEOUT_MS */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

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

static int differs(const char* a, const char* b, size_t size, uint32_t mask) {
  const uint32_t* x = (const uint32_t*)a;
  const uint32_t* y = (const uint32_t*)b;
  for (size_t i = 0; i < size / sizeof(uint32_t); ++i) {
    if ((x[i] ^ y[i]) & mask) return 1;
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
  Display* display = XOpenDisplay(NULL);
  if (!display || !XShmQueryExtension(display)) {
    fprintf(stderr, "no X display with shared memory\n");
    return 2;
  }
  const int screen = DefaultScreen(display);
  XShmSegmentInfo segment;
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen),
                                  ZPixmap, NULL, &segment, (unsigned)DisplayWidth(display, screen),
                                  (unsigned)DisplayHeight(display, screen));
  const size_t size = (size_t)image->bytes_per_line * (size_t)image->height;
  segment.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  segment.shmaddr = image->data = shmat(segment.shmid, NULL, 0);
  segment.readOnly = False;
  XShmAttach(display, &segment);
  shmctl(segment.shmid, IPC_RMID, NULL);

  /* Only the colour bits count: the fourth byte of a 32-bit pixel is not shown. */
  const uint32_t colour = (uint32_t)(image->red_mask | image->green_mask | image->blue_mask);
  const uint32_t mask = image->bits_per_pixel == 32 ? colour : 0xffffffffu;
  char* first = malloc(size);
  XShmGetImage(display, RootWindow(display, screen), image, 0, 0, AllPlanes);
  memcpy(first, image->data, size);
  for (double since = wall_ms(); wall_ms() - since < quiet;) {
    pause_briefly();
    XShmGetImage(display, RootWindow(display, screen), image, 0, 0, AllPlanes);
    if (differs(image->data, first, size, mask)) {
      memcpy(first, image->data, size);
      since = wall_ms();
    }
  }
  printf("watching\n");
  fflush(stdout);

  const double start = wall_ms();
  double changed = 0;
  while (!changed && wall_ms() - start < timeout) {
    pause_briefly();
    XShmGetImage(display, RootWindow(display, screen), image, 0, 0, AllPlanes);
    const double t = wall_ms();
    if (differs(image->data, first, size, mask)) changed = t;
  }
  printf("%.1f\n", changed);
  XShmDetach(display, &segment);
  shmdt(segment.shmaddr);
  free(first);
  XCloseDisplay(display);
  return 0;
}
