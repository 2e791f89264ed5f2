// The check of the index fuzz targets, which write each input on the shared fuzz drive and walk it
// with a reader: a walk that fails other than with the reader's own error stops the fuzzer.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "tests/index_support/index_walk.h"
#include "tests/support/scratch_drive.h"

inline void Check(const idxtest::WalkOutcome& outcome) {
    if (outcome.unexpected) {
        std::fprintf(stderr, "unexpected reader result: %s\n", outcome.what.c_str());
        std::abort();
    }
}
