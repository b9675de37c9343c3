// The state start-up leaves in the records, without any window: for the batch runner,
// the benchmarks and the tests. The windows' start-up (MainRoutine) reaches the same
// state by storing its widgets' initial values.
#pragma once

// Releases any earlier model, then: default view settings, an empty solver record, the
// input records holding the windows' initial values (the solver record all zero, as
// before the solver window's first OK), model dimension 2 and empty load lists.
void InitRecordsWithoutWindows();
