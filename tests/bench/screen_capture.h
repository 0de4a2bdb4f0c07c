/* The whole X screen read through shared memory, as the benchmarks' screen watchers look at it. */
#ifndef WELM_BENCH_SCREEN_CAPTURE_H
#define WELM_BENCH_SCREEN_CAPTURE_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/ipc.h>
#include <sys/shm.h>

typedef struct {
  Display* display;
  Window root;
  XShmSegmentInfo segment;
  XImage* image; /* the last picture taken */
  size_t size;   /* its bytes */
  /* The bits of a 32-bit word that are shown: the fourth byte of a pixel is not, and the toolkit and
     the web engine leave different values in it for the same colour. */
  uint32_t shown_bits;
} ScreenCapture;

/* 0 when there is no X display with shared memory. */
static inline int screen_capture_open(ScreenCapture* capture) {
  capture->display = XOpenDisplay(NULL);
  if (!capture->display || !XShmQueryExtension(capture->display)) return 0;
  Display* display = capture->display;
  const int screen = DefaultScreen(display);
  capture->root = RootWindow(display, screen);
  capture->image = XShmCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen),
                                   ZPixmap, NULL, &capture->segment, (unsigned)DisplayWidth(display, screen),
                                   (unsigned)DisplayHeight(display, screen));
  capture->size = (size_t)capture->image->bytes_per_line * (size_t)capture->image->height;
  capture->segment.shmid = shmget(IPC_PRIVATE, capture->size, IPC_CREAT | 0600);
  capture->segment.shmaddr = capture->image->data = shmat(capture->segment.shmid, NULL, 0);
  capture->segment.readOnly = False;
  XShmAttach(display, &capture->segment);
  shmctl(capture->segment.shmid, IPC_RMID, NULL);
  const uint32_t colour = (uint32_t)(capture->image->red_mask | capture->image->green_mask |
                                     capture->image->blue_mask);
  capture->shown_bits = capture->image->bits_per_pixel == 32 ? colour : 0xffffffffu;
  return 1;
}

static inline void screen_capture_take(ScreenCapture* capture) {
  XShmGetImage(capture->display, capture->root, capture->image, 0, 0, AllPlanes);
}

static inline void screen_capture_close(ScreenCapture* capture) {
  XShmDetach(capture->display, &capture->segment);
  shmdt(capture->segment.shmaddr);
  XCloseDisplay(capture->display);
}

#endif
