#pragma once

#include <QProcessEnvironment>

namespace kestrama::testing {

// Makes this process a client of the session bus in environment (a RealMount's), as a
// program started on that desktop is. GLib ends a process whose session bus goes away, and
// a test's bus goes with its mount: GLib's connection is made here, told to stay, and kept.
// Once per process: GLib and Qt keep the first session bus they meet.
void joinSessionBus(const QProcessEnvironment& environment);

}  // namespace kestrama::testing
