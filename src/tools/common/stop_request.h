// A stop asked for by a signal, for a program that runs until told to stop (kvz-export
// --watch): SIGTERM, SIGINT and SIGHUP no longer end the process but set a flag that the
// program looks at where it can stop cleanly; its waits end early when the flag is set.
//
//   catchStopRequests();
//   while (!stopRequested()) {
//     exportOnce();
//     waitUnlessStopped(std::chrono::seconds(60));
//   }
#pragma once

#include <chrono>

// From now on the stop signals set the flag (async-signal-safe handlers).
void catchStopRequests();

// Whether a stop signal has arrived.
bool stopRequested();

// Waits this long, or less when a stop signal arrives (or has arrived) meanwhile.
void waitUnlessStopped(std::chrono::milliseconds duration);
