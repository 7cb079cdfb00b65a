#pragma once
// Comparison of reals with an explicit tolerance, absolute or relative.

#include <gtest/gtest.h>

#include <cmath>

inline ::testing::AssertionResult NearAbs(long double actual, long double expected,
                                          long double tol) {
    if (std::fabs(actual - expected) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << static_cast<double>(actual) << ", expected "
           << static_cast<double>(expected) << " within " << static_cast<double>(tol);
}

inline ::testing::AssertionResult NearRel(long double actual, long double expected,
                                          long double rel) {
    const long double scale = std::fmax(std::fabs(expected), 1e-300L);
    if (std::fabs(actual - expected) <= rel * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << static_cast<double>(actual) << ", expected "
           << static_cast<double>(expected) << " within relative " << static_cast<double>(rel);
}
