// The loop's wake-up when a started program ends: the launcher's end descriptor of an instance
// (platform/kernel/launch.h) watched by the message loop, so that a program waiting in its loop
// for another to end never polls. The wait follows real time, as any wait another process ends.
#pragma once

#include <functional>

#include "platform/core/wintypes.h"

// Runs onEnd inside the loop (while it waits or peeks) once the program of instance and every
// process started from it have ended; the watch is gone by then. Returns an id for
// CancelProgramEndWatch, or 0 when the instance is not a running program this process started or
// is watched already (onEnd is not run then).
int WatchProgramEnd(HINSTANCE instance, std::function<void()> onEnd);
// Ends a watch that has not fired; nothing for an id that has.
void CancelProgramEndWatch(int id);
