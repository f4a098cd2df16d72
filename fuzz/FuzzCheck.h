#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise of a parser is a finding like a crash: stop the run so that the fuzzer keeps
// the input. Not assert(): it would vanish from a release build of the regression tests.
#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "fuzz check failed at %s:%d: %s (%s)\n", __FILE__, __LINE__,     \
                         what, #condition);                                                        \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
