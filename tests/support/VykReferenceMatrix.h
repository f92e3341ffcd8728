// Independent row-vector matrix math for tests that check the SDK's
// transforms: p' = p * M, and Then(a, b) applies a first.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace vyk_reference_matrix {

// Builds 4x4 matrices of doubles that start as the identity, chains them with Then, and copies
// them to and from VykAffineMatrix so that Near can compare an expected result with the SDK's.
// Translation sits in row 3, as row vectors need. The products are worked out here element by
// element, so the expected side does not lean on the SDK's own multiplication.
struct Mat {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

inline Mat Then(const Mat& a, const Mat& b)
{
    Mat r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Mat starts as the identity, so each element is cleared before summing; otherwise the
            // diagonal would come out 1 too large.
            r.m[i][j] = 0.0;
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
        }
    }
    return r;
}

inline Mat Then(std::initializer_list<Mat> steps)
{
    // Starting from the identity makes an empty list give the identity, and {Scale, Rot, Move}
    // scales first and moves last.
    Mat r;
    for (const Mat& step : steps)
        r = Then(r, step);
    return r;
}

// Rotation about axis 0, 1 or 2 by degrees.
inline Mat Rot(int axis, double degrees)
{
    const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
    Mat r;
    // The two other axes in cyclic order: axis 1 gives i = 2, j = 0. Rot(2, 90) has s = 1 at
    // [0][1], so it takes the row vector (1, 0, 0) to (0, 1, 0).
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r.m[i][i] = c;
    r.m[i][j] = s;
    r.m[j][i] = -s;
    r.m[j][j] = c;
    return r;
}

inline Mat Scale(double x, double y, double z)
{
    Mat r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

inline Mat Move(double x, double y, double z)
{
    Mat r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

inline Mat FromSdk(const VykAffineMatrix& a)
{
    Mat r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a[i][j];
    }
    return r;
}

inline VykAffineMatrix ToSdk(const Mat& a)
{
    VykAffineMatrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            r[i][j] = a.m[i][j];
    }
    return r;
}

inline ::testing::AssertionResult Near(const Mat& expected, const Mat& actual, double tolerance = 1e-9)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (std::fabs(expected.m[i][j] - actual.m[i][j]) > tolerance)
                return ::testing::AssertionFailure() << "element [" << i << "][" << j << "] is " << actual.m[i][j]
                                                     << ", expected " << expected.m[i][j];
        }
    }
    return ::testing::AssertionSuccess();
}

// Compares x, y and z.
inline ::testing::AssertionResult Near(const VykVector4& expected, const VykVector4& actual, double tolerance = 1e-9)
{
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(expected[i] - actual[i]) > tolerance)
            return ::testing::AssertionFailure() << "component " << i << " is " << actual[i] << ", expected "
                                                 << expected[i];
    }
    return ::testing::AssertionSuccess();
}

} // namespace vyk_reference_matrix
