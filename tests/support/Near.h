/*
 * Three gtest helpers compare computed numbers with expected ones and return an AssertionResult,
 * so they go inside EXPECT_TRUE or ASSERT_TRUE, and a failure message shows both values and the
 * tolerance.
 */
#pragma once
// Comparison of reals and complex values with an explicit tolerance.

#include "core/Complx.h"

#include <gtest/gtest.h>

#include <cmath>

// Passes when the absolute difference is at most `tol`; a NaN on either side always fails.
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
    // The floor keeps the bound above zero when `expected` is 0; otherwise, e.g. expected 200 with
    // rel 1e-3 allows 0.2 either way.
    const long double scale = std::fmax(std::fabs(expected), 1e-300L);
    if (std::fabs(actual - expected) <= rel * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << static_cast<double>(actual) << ", expected "
           << static_cast<double>(expected) << " within relative " << static_cast<double>(rel);
}

// Both parts of a complex value within an absolute tolerance.
inline ::testing::AssertionResult NearC(complex got, complex want, long double tol) {
    // Parts are checked separately: an error of (0.8, 0.8) passes with tol 1, though its distance
    // is about 1.13.
    if (std::fabs(got.re - want.re) <= tol && std::fabs(got.im - want.im) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << static_cast<double>(got.re) << ", " << static_cast<double>(got.im)
           << "), expected (" << static_cast<double>(want.re) << ", "
           << static_cast<double>(want.im) << ")";
}
