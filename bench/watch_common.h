// SPDX-License-Identifier: MIT
// What the start-up watchers share: the clock, the expected pictures, and
// starting the program under watch.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Milliseconds of the monotonic clock.
double NowMs();

// Reads "solid:RRGGBB" or a PNG of exactly width x height into `pixels`
// (0xAARRGGBB, rows top-down); false with a one-line reason otherwise.
bool LoadPicture(const std::string& source, int width, int height, std::vector<uint32_t>* pixels,
                 std::string* error);

// The program's peak resident set so far in KiB (VmHWM), -1 when it is gone.
// Not ru_maxrss: that also keeps the watcher's own resident set, which the
// child shares between the fork and the exec.
long PeakRssKb(pid_t pid);

// Starts argv[0] (posix_spawn: no copy of the watcher's page tables, which
// a fork of a watcher holding screen-sized pictures would take milliseconds
// for) with its stdout on /dev/null (the watcher's report is its own
// stdout), closing `keepFromChild` in the child; with `ownGroup`, the
// program leads a process group of its own. Returns the pid, or -1 after one
// line on stderr when it cannot be started.
pid_t StartProgram(char** argv, int keepFromChild, bool ownGroup, const char* watcherName);

}  // namespace bench
