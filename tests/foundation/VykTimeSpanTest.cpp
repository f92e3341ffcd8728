/*
 * Checks spans made of a start and a stop time, where a start above the stop means a backward
 * span. Tables of raw tick pairs drive the membership, intersection and combination checks, and
 * the plain accessors are tested apart.
 */
#include "vyksdk/foundation/VykTimeSpan.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk_time_span_test {

VykTimeSpan Span(int64_t start, int64_t stop)
{
    return VykTimeSpan(VykTime(start), VykTime(stop));
}

// Gives failure traces a readable form such as {0, 10}.
std::string Text(const VykTimeSpan& span)
{
    return "{" + std::to_string(span.GetStart().Get()) + ", " + std::to_string(span.GetStop().Get()) + "}";
}

TEST(TimeSpan, InsideHonoursTheDirection)
{
    // The lower bound belongs to the span and the upper one does not, whichever way it runs: both
    // {0, 10} and {10, 0} contain 0 but not 10. A span with equal ends contains nothing.
    const struct {
        VykTimeSpan span;
        int64_t t;
        bool inside;
    } cases[] = {
        {Span(0, 10), 0, true},   {Span(0, 10), 9, true},   {Span(0, 10), 10, false}, {Span(0, 10), -1, false},
        {Span(10, 0), 0, true},   {Span(10, 0), 9, true},   {Span(10, 0), 10, false}, {Span(5, 5), 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << Text(c.span) << " " << c.t);
        EXPECT_EQ(c.span.IsInside(VykTime(c.t)), c.inside);
    }
}

TEST(TimeSpan, IntersectAndCombine)
{
    // Intersect yields {0, 0} for spans that lie apart or run in opposite directions. Combine
    // looks at no direction: mode 1 takes the smaller start and the larger stop, mode 0 the larger
    // start and the smaller stop. So {0, 10} with {20, 30} gives {0, 30} and {20, 10}.
    const struct {
        VykTimeSpan a, b;
        VykTimeSpan intersection, unionMode1, combineMode0;
    } cases[] = {
        {Span(0, 10), Span(5, 20), Span(5, 10), Span(0, 20), Span(5, 10)},
        {Span(0, 10), Span(20, 30), Span(0, 0), Span(0, 30), Span(20, 10)},
        {Span(0, 10), Span(10, 0), Span(0, 0), Span(0, 10), Span(10, 0)},
        {Span(0, 10), Span(10, 20), Span(10, 10), Span(0, 20), Span(10, 10)},
        {Span(10, 0), Span(20, 5), Span(10, 5), Span(10, 5), Span(20, 0)},
        {Span(10, 0), Span(30, 20), Span(0, 0), Span(10, 20), Span(30, 0)},
        // The empty accumulator of a union.
        {Span(INT64_MAX, -INT64_MAX), Span(5, 10), Span(0, 0), Span(5, 10), Span(INT64_MAX, -INT64_MAX)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << Text(c.a) << " " << Text(c.b));
        EXPECT_EQ(c.a.Intersect(c.b), c.intersection);
        VykTimeSpan combined = c.a;
        combined.Combine(c.b, 1);
        EXPECT_EQ(combined, c.unionMode1);
        // Combine changes its object, so the second mode has to begin again from the first span.
        combined = c.a;
        combined.Combine(c.b, 0);
        EXPECT_EQ(combined, c.combineMode0);
    }
}

TEST(TimeSpan, FieldsAndEquality)
{
    VykTimeSpan span;
    EXPECT_EQ(span, Span(0, 0));
    span.Set(VykTime(3), VykTime(9));
    EXPECT_EQ(span.GetStart().Get(), 3);
    EXPECT_EQ(span.GetStop().Get(), 9);
    span.SetStop(VykTime(4));
    EXPECT_NE(span, Span(3, 9));
    EXPECT_EQ(span, Span(3, 4));
}

} // namespace vyk_time_span_test
