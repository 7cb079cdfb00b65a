// Linked into every test program of the sanitizer build: the leak checker
// reads the repository's suppressions file, in the test program itself and
// in every program a test starts (they inherit LSAN_OPTIONS).

#include <cstdlib>

extern "C" const char* __lsan_default_options() {
    return "suppressions=" SELVIK_LSAN_SUPPRESSIONS;
}

namespace {
const int childOptions = setenv("LSAN_OPTIONS", "suppressions=" SELVIK_LSAN_SUPPRESSIONS, 0);
} // namespace
