/* Starts a program and watches the whole X screen until it stops changing:
   prints, as JSON, the time (ms after the start) at which each new picture
   appeared. The first picture after the empty screen is the window's first
   frame; the last one is the finished view.
     screen_watch SETTLE_MS TIMEOUT_MS PROGRAM [ARGS...] */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* Only the colour bits count: the fourth byte of a 32-bit pixel is not shown, and the toolkit and the web
   engine leave different values in it for the same colour. */
static uint64_t picture_hash(const XImage* image) {
  const uint64_t colour = image->red_mask | image->green_mask | image->blue_mask;
  const uint64_t mask = image->bits_per_pixel == 32 ? colour | colour << 32 : ~0ULL;
  uint64_t hash = 1469598103934665603ULL;
  const uint64_t* words = (const uint64_t*)image->data;
  const size_t count = (size_t)image->bytes_per_line * (size_t)image->height / sizeof(uint64_t);
  for (size_t i = 0; i < count; ++i) hash = (hash ^ (words[i] & mask)) * 1099511628211ULL;
  return hash;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s SETTLE_MS TIMEOUT_MS PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const double settle = atof(argv[1]);
  const double timeout = atof(argv[2]);
  Display* display = XOpenDisplay(NULL);
  if (!display || !XShmQueryExtension(display)) {
    fprintf(stderr, "no X display with shared memory\n");
    return 2;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  XShmSegmentInfo segment;
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen),
                                  ZPixmap, NULL, &segment, (unsigned)DisplayWidth(display, screen),
                                  (unsigned)DisplayHeight(display, screen));
  segment.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)image->height, IPC_CREAT | 0600);
  segment.shmaddr = image->data = shmat(segment.shmid, NULL, 0);
  segment.readOnly = False;
  XShmAttach(display, &segment);
  shmctl(segment.shmid, IPC_RMID, NULL);

  XShmGetImage(display, root, image, 0, 0, AllPlanes);
  uint64_t last = picture_hash(image);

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
    XShmGetImage(display, root, image, 0, 0, AllPlanes);
    const double t = now_ms();
    const uint64_t hash = picture_hash(image);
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
  XShmDetach(display, &segment);
  shmdt(segment.shmaddr);
  XCloseDisplay(display);
  return 0;
}
