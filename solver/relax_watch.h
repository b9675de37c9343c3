// Keeps a long relaxation under the user's control. The run control is called between
// iterations only, so one relaxation of very many sweeps would otherwise never see the
// Stop button: once a relaxation has run for a second, pending window events are
// served every half second between two sweeps: a Stop pressed meanwhile (or the
// runner's "stop after N", once reached) ends the relaxation early and stays in RunFlag
// for the next control call, and a Pause pauses between two sweeps. Short relaxations
// never poll, so ordinary runs are sweep for sweep what they were. The pause loop both
// this watch and the control call use, MyPause, is defined here.
#pragma once

#include <chrono>

class RelaxWatch {
public:
    RelaxWatch();
    // Call between two sweeps; true when the running solve was stopped (waits while paused).
    bool StopRequested();

private:
    std::chrono::steady_clock::time_point start_, next_;
};
