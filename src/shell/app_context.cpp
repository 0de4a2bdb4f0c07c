/*
 * Fills the compiled-in context on a worker thread and returns it to the caller. The worker writes
 * into a job record that lives on the caller's stack, and the caller reads it only after joining,
 * so the two threads share it without a lock.
 */
#include "shell/app_context.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace welm {

std::string content_security_policy() {
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
         "font-src 'self'; connect-src 'self' ipc:";
}

namespace {

// Written only by the worker and read only after pthread_join.
struct ContextJob {
  AppContext context;
  bool failed = false;
};

void* build_context(void* job_ptr) {
  pthread_setname_np(pthread_self(), "welm-context");
  auto* job = static_cast<ContextJob*>(job_ptr);
  // An exception is not let out of the thread function: it is reported and turned into `failed`
  // for the caller.
  try {
    job->context.content_security_policy = content_security_policy();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    job->failed = true;
  }
  return nullptr;
}

}  // namespace

AppContext build_context_on_thread() {
  ContextJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
  pthread_t thread;
  // pthread_create returns its error number rather than setting errno, hence strerror(created).
  const int created = pthread_create(&thread, &attributes, &build_context, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(created));
    std::exit(101);
  }
  pthread_join(thread, nullptr);
  if (job.failed) {
    std::fprintf(stderr, "the generated context failed during its creation\n");
    std::exit(101);
  }
  return job.context;
}

}  // namespace welm
