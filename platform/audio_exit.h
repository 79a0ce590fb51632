// How a process that played or captured through Qt Multimedia ends, once its audio has stopped
// and its objects are gone: without the exit handlers. Qt 6.4's PulseAudio engine, a global
// static, disconnects its context from one of them while the context's mainloop thread still
// polls, without the mainloop's lock, and libpulse aborts ("Assertion '!m->rebuild_pollfds'
// failed", or "'pd' failed"): one end in about thirty beside a capture of the same server,
// a crash reported for a run that had done all it was asked.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace orvane {

[[noreturn]] inline void EndAfterAudio(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace orvane
