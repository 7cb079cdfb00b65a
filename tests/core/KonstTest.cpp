/*
 * Checks the extended-precision constants against 36-digit references, both before CreateGlobals
 * and after it, so start-up must not replace them with lower-precision values.
 */
#include "core/Konst.h"
#include "core/Globals.h"

#include "support/Near.h"

#include <gtest/gtest.h>

namespace {

struct ConstCase {
    const char* name;
    const Extended* value;
    Extended expected; // 36 significant digits from an arbitrary-precision tool
};

void ExpectPublishedValues() {
    const ConstCase cases[] = {
        {"Ln10", &Ln10, 2.30258509299404568401799145468436421L},
        {"TenOverLn10", &TenOverLn10, 4.34294481903251827651128918916605082L},
        {"TwentyOverLn10", &TwentyOverLn10, 8.68588963806503655302257837833210164L},
        {"Ln10Over20", &Ln10Over20, 0.115129254649702284200899572734218210L},
        {"TwoPi", &TwoPi, 6.28318530717958647692528676655900577L},
        {"Sqrt2", &Sqrt2, 1.41421356237309504880168872420969808L},
        {"K50", &K50, -13.0102999566398119521373889472449303L},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(NearRel(*c.value, c.expected, 1e-18L)) << c.name;
}

TEST(KonstConstants, HoldExtendedPrecisionValuesBeforeAndAfterStartUp) {
    ExpectPublishedValues();
    // Globals are created and then freed within the test, leaving no state behind for later tests.
    CreateGlobals();
    ExpectPublishedValues();
    FreeGlobals();
}

} // namespace
