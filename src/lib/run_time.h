#pragma once
// Worker threads for command tasks.
//
// The threads of the back end, and where each is started:
// - the worker pool below: every `task` command, the updater's shell
//   operations, the reading of a message whose command the table lacks, and
//   the helpers of a task (`run_alongside`); it never runs a task on the
//   thread that hands it over;
// - the data file's writer (lib/data_file_writer.h): one thread, for the
//   calls of the data file and the messages whose head names no command, in
//   the order they arrive;
// - the reader of a `JsonStream` (lib/json_stream.cpp, its starter
//   replaceable), one per stream: the task feeding the stream waits for its
//   reader piece by piece, so the reader cannot wait for a worker of the pool
//   the feeding task may be holding the last of;
// - at start-up (shell/start_up.cpp): the HTTP library's one-time set-up,
//   beside the window's, and the context, built on a thread with an 8 MiB
//   stack (shell/app_context.cpp) while the start waits for it.
// The toolkit, the web engine and the HTTP library start threads of their own.
#include <cstddef>
#include <functional>

namespace welm {

// Has the C library give each large block (a page, an answer) memory of its
// own, which goes back to the system as soon as the block is freed. Called
// once at the start, before any thread.
void allocate_large_blocks_apart();

// What a call is told when no thread can be had for it.
inline constexpr char no_thread_text[] = "Interner Fehler: kein Thread frei";

// At most this many workers run at once. A task handed over while all of
// them are busy waits for the next one free, in the order handed over.
inline constexpr size_t max_workers = 128;

// Runs `task` on a worker, detached: nobody waits for it. The pool grows
// while every worker is busy, so a long task (an audit of many sites) does
// not hold up a short one below the bound. False when there is no worker and
// none can be made: `task` is then dropped here, without running.
bool spawn_task(std::function<void()> task);

// Runs `work` on the calling thread and, at once, on up to `helpers` workers
// of the pool; returns when every run of it has returned. A helper that has
// not started by the time the caller's run is done never runs, so a task
// waiting here never waits for a worker the pool cannot give.
void run_alongside(size_t helpers, const std::function<void()>& work);

}  // namespace welm
