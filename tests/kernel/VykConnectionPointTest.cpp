#include "vyksdk/kernel/VykConnectionPoint.h"

#include "tests/support/VykBlockWatch.h"
#include "vyksdk/kernel/VykClassId.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vyk_connection_point_test {

using Points = std::vector<const VykConnectionPoint*>;

Points Sources(const VykConnectionPoint& point)
{
    Points result;
    for (int i = 0; i < point.GetSrcCount(); ++i)
        result.push_back(point.GetSrc(i));
    return result;
}

Points Destinations(const VykConnectionPoint& point)
{
    Points result;
    for (int i = 0; i < point.GetDstCount(); ++i)
        result.push_back(point.GetDst(i));
    return result;
}

// One event as a point saw it: "code@index".
struct Seen {
    const VykConnectionPoint* at;
    int code;
    int index;
    bool operator==(const Seen& other) const = default;
};

// A point that logs its events (into a log shared with other points, so the
// order between points shows) and can refuse requests.
class RecordingPoint : public VykConnectionPoint
{
public:
    explicit RecordingPoint(std::vector<Seen>* log) : mLog(log)
    {
    }

    bool OnEvent(int32_t code, VykConnectionPoint* point, int index, VykConnectionPoint* counterpart, int32_t type,
                 VykConnectionPoint* replacement) override
    {
        mLog->push_back(Seen{point, code, index});
        if ((code == kRequestSource || code == kRequestDestination) && mRefuse)
            return false;
        return VykConnectionPoint::OnEvent(code, point, index, counterpart, type, replacement);
    }

    void OnChanged(VykConnectionPoint* point) override { mLog->push_back(Seen{point, -1, -1}); }

    bool mRefuse = false;

private:
    std::vector<Seen>* mLog;
};

// Holders standing for an object root (id 0) or a property (id 1) of an
// empty page without an owner (a holder reads its page's owner when made).
VykPropertyPage* OwnerlessPage()
{
    static VykPropertyPage* const page = VykPropertyPage::CreateRoot();
    return page;
}

struct Holder {
    explicit Holder(int id) : holder(VykConnectionHolder::Create(OwnerlessPage(), id)) {}
    ~Holder() { holder->Release(false); }
    VykConnectionPoint* operator->() { return holder->GetPoint(); }
    VykConnectionPoint* Get() { return holder->GetPoint(); }

    VykConnectionHolder* holder;
};

// What the tests reach by their short names.
struct Names {
    using Points = vyk_connection_point_test::Points;
    using Seen = vyk_connection_point_test::Seen;
    using RecordingPoint = vyk_connection_point_test::RecordingPoint;
    using Holder = vyk_connection_point_test::Holder;
    static Points Sources(const VykConnectionPoint& point) { return vyk_connection_point_test::Sources(point); }
    static Points Destinations(const VykConnectionPoint& point)
    {
        return vyk_connection_point_test::Destinations(point);
    }
};

} // namespace vyk_connection_point_test

class ConnectionPointTest : public ::testing::Test, public vyk_connection_point_test::Names
{
protected:
    void TearDown() override { VykQueryCache::Destroy(); }
};

TEST_F(ConnectionPointTest, ListsKeepTheOrderOfConnectionAtBothEnds)
{
    VykConnectionPoint a, b, c, d;
    EXPECT_TRUE(d.ConnectSrc(&a, 6));
    EXPECT_TRUE(d.ConnectSrc(&b, 7));
    EXPECT_TRUE(VykConnectionPoint::Connect(&c, nullptr, &d, nullptr, 8));
    EXPECT_TRUE(a.ConnectDst(&c, 0));

    EXPECT_EQ(Sources(d), (Points{&a, &b, &c}));
    EXPECT_EQ(Destinations(a), (Points{&d, &c}));
    EXPECT_EQ(Destinations(b), (Points{&d}));
    EXPECT_EQ(Sources(c), (Points{&a}));
    EXPECT_EQ(d.GetSrcType(1), 7);
    EXPECT_EQ(b.GetDstType(0), 7);
    EXPECT_EQ(d.GetSrcType(3), 0);
    EXPECT_EQ(d.GetSrc(-1), nullptr);
    EXPECT_EQ(d.GetSrc(3), nullptr);
    EXPECT_EQ(d.FindSrc(&c), 2);
    EXPECT_EQ(d.FindSrc(&d), -1);

    // The same pair twice gives a second entry at both ends.
    EXPECT_TRUE(d.ConnectSrc(&a, 9));
    EXPECT_EQ(Sources(d), (Points{&a, &b, &c, &a}));
    EXPECT_EQ(Destinations(a), (Points{&d, &c, &d}));
}

TEST_F(ConnectionPointTest, RefusedConnectionsLeaveEveryListUnchanged)
{
    constexpr int32_t kBoth = VykConnectionPoint::kDefaultFlags;
    constexpr int32_t kOnlyDst = VykConnectionPoint::kAcceptsDestinations;
    constexpr int32_t kOnlySrc = VykConnectionPoint::kAcceptsSources;
    struct Case {
        const char* name;
        int32_t srcFlags;
        int32_t dstFlags;
        bool srcRefuses;
        bool dstRefuses;
        bool self;
        bool nullEnd;
    };
    const Case cases[] = {
        {"point to itself", kBoth, kBoth, false, false, true, false},
        {"null end", kBoth, kBoth, false, false, false, true},
        {"destination takes no sources", kBoth, kOnlyDst, false, false, false, false},
        {"source takes no destinations", kOnlySrc, kBoth, false, false, false, false},
        {"destination vetoes", kBoth, kBoth, false, true, false, false},
        {"source vetoes", kBoth, kBoth, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Seen> log;
        RecordingPoint src(&log), dst(&log), other(&log);
        ASSERT_TRUE(dst.ConnectSrc(&other, 0));
        log.clear();
        src.SetFlags(c.srcFlags);
        dst.SetFlags(c.dstFlags);
        src.mRefuse = c.srcRefuses;
        dst.mRefuse = c.dstRefuses;

        VykConnectionPoint* to = c.self ? static_cast<VykConnectionPoint*>(&src) : &dst;
        EXPECT_FALSE(VykConnectionPoint::Connect(&src, nullptr, c.nullEnd ? nullptr : to, nullptr, 0));
        EXPECT_EQ(Sources(dst), (Points{&other}));
        EXPECT_EQ(Destinations(src), Points{});
        EXPECT_EQ(Sources(src), Points{});
        // Nothing but the request events was sent.
        for (const Seen& seen : log)
            EXPECT_LE(seen.code, VykConnectionPoint::kRequestDestination);
        dst.SetFlags(VykConnectionPoint::kDefaultFlags);
        src.SetFlags(VykConnectionPoint::kDefaultFlags);
    }
}

TEST_F(ConnectionPointTest, InsertsBeforeTheGivenPositionAndAppendsOutOfRange)
{
    VykConnectionPoint a, b, c;
    const struct {
        const char* name;
        int index;
        std::vector<int> order; // 0 a, 1 b, 2 c, 3 the new point
    } cases[] = {
        {"index 0 puts it first", 0, {3, 0, 1, 2}},
        {"index 2 before the last", 2, {0, 1, 3, 2}},
        {"index at the count appends", 3, {0, 1, 2, 3}},
        {"index past the end appends", 17, {0, 1, 2, 3}},
        {"negative index appends", -1, {0, 1, 2, 3}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        VykConnectionPoint d, s, other;
        const VykConnectionPoint* named[] = {&a, &b, &c, &s};
        for (VykConnectionPoint* p : {&a, &b, &c})
            ASSERT_TRUE(d.ConnectSrc(p, 0));
        ASSERT_TRUE(s.ConnectDst(&other, 0));
        EXPECT_TRUE(d.ConnectSrcAt(row.index, &s, 0));
        Points expected;
        for (int i : row.order)
            expected.push_back(named[i]);
        EXPECT_EQ(Sources(d), expected);
        // The source's own list appends.
        EXPECT_EQ(Destinations(s), (Points{&other, &d}));
    }

    // Position points: before the entry of the point, appended when absent.
    VykConnectionPoint s, d, x, y, stranger;
    ASSERT_TRUE(s.ConnectDst(&x, 0));
    ASSERT_TRUE(s.ConnectDst(&y, 0));
    ASSERT_TRUE(d.ConnectSrc(&x, 0));
    EXPECT_TRUE(VykConnectionPoint::Connect(&s, &y, &d, &x, 0));
    EXPECT_EQ(Destinations(s), (Points{&x, &d, &y}));
    EXPECT_EQ(Sources(d), (Points{&s, &x}));
    EXPECT_TRUE(VykConnectionPoint::Connect(&s, &stranger, &d, &stranger, 0));
    EXPECT_EQ(Destinations(s), (Points{&x, &d, &y, &d}));
    EXPECT_EQ(Sources(d), (Points{&s, &x, &s}));
    EXPECT_TRUE(VykConnectionPoint::ConnectAt(&s, 0, &d, 1, 0));
    EXPECT_EQ(Destinations(s), (Points{&d, &x, &d, &y, &d}));
    EXPECT_EQ(Sources(d), (Points{&s, &s, &x, &s}));
    EXPECT_TRUE(s.ConnectDstAt(1, &y, 0));
    EXPECT_EQ(Destinations(s), (Points{&d, &y, &x, &d, &y, &d}));
}

TEST_F(ConnectionPointTest, ConnectAndDisconnectSendTheirEventsInOrder)
{
    std::vector<Seen> log;
    RecordingPoint src(&log), dst(&log), before(&log);
    ASSERT_TRUE(dst.ConnectSrc(&before, 0));
    log.clear();

    ASSERT_TRUE(dst.ConnectSrc(&src, 6));
    EXPECT_EQ(log, (std::vector<Seen>{{&dst, 0, -1}, {&src, 1, -1}, {&dst, 2, -1}, {&src, 3, -1}, {&dst, 4, 1},
                                      {&src, 5, 0}}));
    log.clear();

    ASSERT_TRUE(dst.DisconnectSrc(&src));
    EXPECT_EQ(log, (std::vector<Seen>{{&dst, 6, 1}, {&src, 7, 0}, {&dst, 8, 1}, {&src, 9, 0}, {&dst, -1, -1},
                                      {&src, -1, -1}}));
    log.clear();

    // Not connected (any more): false and not a single event.
    EXPECT_FALSE(dst.DisconnectSrc(&src));
    EXPECT_FALSE(VykConnectionPoint::Disconnect(&src, &before));
    EXPECT_FALSE(VykConnectionPoint::Disconnect(nullptr, &dst));
    EXPECT_TRUE(log.empty());
}

TEST_F(ConnectionPointTest, DisconnectFormsRemoveBothEntriesAndCheckTheirIndexes)
{
    VykConnectionPoint a, b, c, d;
    for (VykConnectionPoint* p : {&a, &b, &c})
        ASSERT_TRUE(d.ConnectSrc(p, 0));
    ASSERT_TRUE(a.ConnectDst(&b, 0));

    EXPECT_FALSE(d.DisconnectSrcAt(3));
    EXPECT_FALSE(d.DisconnectSrcAt(-1));
    EXPECT_FALSE(a.DisconnectDstAt(2));
    EXPECT_TRUE(d.DisconnectSrcAt(1));
    EXPECT_EQ(Sources(d), (Points{&a, &c}));
    EXPECT_EQ(Destinations(b), Points{});
    EXPECT_TRUE(a.DisconnectDstAt(1));
    EXPECT_EQ(Sources(b), Points{});
    EXPECT_EQ(Destinations(a), (Points{&d}));

    EXPECT_TRUE(d.DisconnectAllSrc());
    EXPECT_EQ(d.GetSrcCount(), 0);
    EXPECT_EQ(a.GetDstCount(), 0);
    EXPECT_EQ(c.GetDstCount(), 0);
}

TEST_F(ConnectionPointTest, MovesAndSwapsReorderTheSourceList)
{
    struct Case {
        const char* name;
        bool swap;
        int first;
        int second;
        bool result;
        const char* order;
    };
    const Case cases[] = {
        {"move 0 to 2", false, 0, 2, true, "BCAD"},
        {"move 2 to 0", false, 2, 0, true, "CABD"},
        {"move 1 to 2", false, 1, 2, true, "ACBD"},
        {"move 3 to 0", false, 3, 0, true, "DABC"},
        {"move onto itself", false, 1, 1, false, "ABCD"},
        {"move from past the end", false, 4, 0, false, "ABCD"},
        {"move to past the end", false, 0, 4, false, "ABCD"},
        {"move from a negative index", false, -1, 2, false, "ABCD"},
        {"swap 0 and 2", true, 0, 2, true, "CBAD"},
        {"swap 3 and 0", true, 3, 0, true, "DBCA"},
        {"swap neighbours", true, 1, 2, true, "ACBD"},
        {"swap with itself", true, 2, 2, true, "ABCD"},
        {"swap past the end", true, 0, 4, false, "ABCD"},
        {"swap a negative index", true, -1, 0, false, "ABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykConnectionPoint p[4], d;
        for (VykConnectionPoint& source : p)
            ASSERT_TRUE(d.ConnectSrc(&source, 0));
        const bool result = c.swap ? d.SwapSrc(c.first, c.second) : d.MoveSrc(c.first, c.second);
        EXPECT_EQ(result, c.result);
        std::string order;
        for (int i = 0; i < d.GetSrcCount(); ++i)
            order += static_cast<char>('A' + (d.GetSrc(i) - p));
        EXPECT_EQ(order, c.order);
    }

    std::vector<Seen> log;
    RecordingPoint d(&log);
    VykConnectionPoint a, b, c, stranger;
    for (VykConnectionPoint* source : {&a, &b, &c})
        ASSERT_TRUE(d.ConnectSrc(source, 0));
    log.clear();
    EXPECT_TRUE(d.MoveSrcBefore(&c, &a));
    EXPECT_EQ(Sources(d), (Points{&c, &a, &b}));
    EXPECT_EQ(log, (std::vector<Seen>{{&d, 14, 2}, {&d, 15, 0}}));
    EXPECT_FALSE(d.MoveSrcBefore(&stranger, &a));
    EXPECT_FALSE(d.MoveSrcBefore(&a, &stranger));
}

TEST_F(ConnectionPointTest, ReplacingKeepsThePositionAndStoresTypeZero)
{
    VykConnectionPoint src, d1, d2, d3, fresh, other;
    for (VykConnectionPoint* d : {&d1, &d2, &d3})
        ASSERT_TRUE(src.ConnectDst(d, 6));
    ASSERT_TRUE(fresh.ConnectSrc(&other, 6));
    ASSERT_TRUE(fresh.ConnectSrc(&d1, 6));

    EXPECT_TRUE(VykConnectionPoint::ReplaceDst(&src, &d2, &fresh, 1));
    EXPECT_EQ(Destinations(src), (Points{&d1, &fresh, &d3}));
    EXPECT_EQ(src.GetDstType(1), 0);
    EXPECT_EQ(Sources(fresh), (Points{&other, &src, &d1}));
    EXPECT_EQ(fresh.GetSrcType(1), 0);
    EXPECT_EQ(Sources(d2), Points{});
    EXPECT_FALSE(VykConnectionPoint::ReplaceDst(&src, &d2, &fresh, 0));

    // The mirror: the new source takes the old one's place at the destination.
    VykConnectionPoint dst, s1, s2, newSource;
    ASSERT_TRUE(dst.ConnectSrc(&s1, 6));
    ASSERT_TRUE(dst.ConnectSrc(&s2, 6));
    EXPECT_TRUE(VykConnectionPoint::ReplaceSrc(&dst, &s1, &newSource, -1));
    EXPECT_EQ(Sources(dst), (Points{&newSource, &s2}));
    EXPECT_EQ(Destinations(newSource), (Points{&dst}));
    EXPECT_EQ(Destinations(s1), Points{});

    // Replacing a destination by itself renews the entry in place.
    EXPECT_TRUE(VykConnectionPoint::ReplaceDst(&src, &d3, &d3, -1));
    EXPECT_EQ(Destinations(src), (Points{&d1, &fresh, &d3}));
    EXPECT_EQ(src.GetDstType(2), 0);
    EXPECT_EQ(Sources(d3), (Points{&src}));

    // SetDstAt/SetSrcAt: replace inside the list, connect past its end.
    EXPECT_TRUE(src.SetDstAt(0, &d2));
    EXPECT_EQ(Destinations(src), (Points{&d2, &fresh, &d3}));
    EXPECT_TRUE(src.SetDstAt(9, &d1));
    EXPECT_EQ(Destinations(src), (Points{&d2, &fresh, &d3, &d1}));
    EXPECT_FALSE(src.SetDstAt(-1, &d1));
    EXPECT_TRUE(dst.SetSrcAt(1, &s1));
    EXPECT_EQ(Sources(dst), (Points{&newSource, &s1}));
    EXPECT_FALSE(dst.SetSrcAt(-3, &s2));
}

TEST_F(ConnectionPointTest, RefusedReplacementKeepsTheOldConnection)
{
    struct Case {
        const char* name;
        bool refuse;       // the new point vetoes
        bool noFlag;       // the new point takes no connections of that side
        bool nullPoint;
    };
    const Case cases[] = {
        {"new point vetoes", true, false, false},
        {"new point takes none", false, true, false},
        {"no new point", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Seen> log;
        VykConnectionPoint src, d1, d2, dst, s1, s2;
        RecordingPoint newcomer(&log);
        newcomer.mRefuse = c.refuse;
        if (c.noFlag)
            newcomer.SetFlags(0);
        VykConnectionPoint* replacement = c.nullPoint ? nullptr : &newcomer;
        ASSERT_TRUE(src.ConnectDst(&d1, 6));
        ASSERT_TRUE(src.ConnectDst(&d2, 7));
        ASSERT_TRUE(dst.ConnectSrc(&s1, 6));
        ASSERT_TRUE(dst.ConnectSrc(&s2, 7));

        EXPECT_FALSE(VykConnectionPoint::ReplaceDst(&src, &d1, replacement, -1));
        EXPECT_FALSE(src.SetDstAt(1, replacement));
        EXPECT_EQ(Destinations(src), (Points{&d1, &d2}));
        EXPECT_EQ(src.GetDstType(0), 6);
        EXPECT_EQ(Sources(d1), (Points{&src}));

        EXPECT_FALSE(VykConnectionPoint::ReplaceSrc(&dst, &s2, replacement, 0));
        EXPECT_FALSE(dst.SetSrcAt(0, replacement));
        EXPECT_EQ(Sources(dst), (Points{&s1, &s2}));
        EXPECT_EQ(dst.GetSrcType(1), 7);
        EXPECT_EQ(Destinations(s2), (Points{&dst}));
        EXPECT_EQ(newcomer.GetSrcCount() + newcomer.GetDstCount(), 0);
    }
}

TEST_F(ConnectionPointTest, OneSidedDestinationsAreListedOnlyThere)
{
    VykConnectionPoint src, dst;
    dst.SetFlags(VykConnectionPoint::kDefaultFlags | VykConnectionPoint::kOneSided);
    ASSERT_TRUE(dst.ConnectSrc(&src, 6));
    EXPECT_EQ(Sources(dst), (Points{&src}));
    EXPECT_EQ(dst.GetSrcType(0), 6 | VykConnectionPoint::kOneSidedType);
    EXPECT_EQ(src.GetDstCount(), 0);
    EXPECT_TRUE(dst.DisconnectSrc(&src));
    EXPECT_EQ(dst.GetSrcCount(), 0);
}

TEST_F(ConnectionPointTest, PropertyPointsHonourTheirParentFilterAndFlags)
{
    // Points of properties: each setting of the destination's point that
    // decides over a new connection, and what the lists then hold.
    std::vector<Seen> log;
    RecordingPoint parent(&log);
    const struct
    {
        const char* name;
        void (*setUp)(VykConnectionPoint* dst, RecordingPoint* parent);
        bool connects;
        bool listedAtSource;
        bool parentTold;
    } kCases[] = {
        {"plain", [](VykConnectionPoint*, RecordingPoint*) {}, true, true, false},
        {"parent", [](VykConnectionPoint* dst, RecordingPoint* p) { ASSERT_TRUE(dst->SetParent(p)); }, true, true,
         true},
        {"refusing parent",
         [](VykConnectionPoint* dst, RecordingPoint* p) {
             ASSERT_TRUE(dst->SetParent(p));
             p->mRefuse = true;
         },
         false, false, true},
        {"filter", [](VykConnectionPoint* dst, RecordingPoint*) { dst->SetFilter(VykCriteria::IsProperty(), 0); },
         false, false, false},
        {"no sources",
         [](VykConnectionPoint* dst, RecordingPoint*) {
             dst->SetFlags(VykConnectionPoint::kDefaultFlags & ~VykConnectionPoint::kAcceptsSources);
         },
         false, false, false},
        {"one-sided",
         [](VykConnectionPoint* dst, RecordingPoint*) {
             dst->SetFlags(VykConnectionPoint::kDefaultFlags | VykConnectionPoint::kOneSided);
         },
         true, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        log.clear();
        parent.mRefuse = false;
        Holder src(0), dst(1);
        c.setUp(dst.Get(), &parent);
        EXPECT_EQ(dst->ConnectSrc(src.Get(), 6), c.connects);
        EXPECT_EQ(Sources(*dst.Get()), c.connects ? Points{src.Get()} : Points{});
        EXPECT_EQ(Destinations(*src.Get()), c.listedAtSource ? Points{dst.Get()} : Points{});
        if (!c.parentTold) {
            EXPECT_TRUE(log.empty());
        } else if (c.connects) {
            EXPECT_EQ(log, (std::vector<Seen>{{dst.Get(), 0, -1}, {dst.Get(), 2, -1}, {dst.Get(), 4, 0}}));
        } else {
            EXPECT_EQ(log, (std::vector<Seen>{{dst.Get(), 0, -1}}));
        }
        dst->SetParent(nullptr);
    }
}

TEST_F(ConnectionPointTest, SubPointViewsFollowEveryChangeOfTheirParent)
{
    Holder p1(1), p2(1), p3(1), o1(0), o2(0), d(0);
    for (Holder* h : {&p1, &o1, &p2})
        ASSERT_TRUE(d->ConnectSrc(h->Get(), 6));
    ASSERT_TRUE(d->ConnectDst(p3.Get(), 6));
    ASSERT_TRUE(d->ConnectDst(o2.Get(), 6));

    const VykCriteria properties = VykCriteria::IsProperty();
    VykConnectionPoint* view = d->GetSubPoint(properties);
    ASSERT_NE(view, d.Get());
    EXPECT_EQ(d->GetSubPoint(VykCriteria::IsProperty()), view);
    EXPECT_EQ(d->FindSubPoint(properties), view);
    EXPECT_EQ(d->GetSubPoint(VykCriteria()), d.Get());
    EXPECT_EQ(Sources(*view), (Points{p1.Get(), p2.Get()}));
    EXPECT_EQ(Destinations(*view), (Points{p3.Get()}));

    VykConnectionPoint* roots = d->GetSubPoint(!properties);
    EXPECT_NE(roots, view);
    EXPECT_EQ(Sources(*roots), (Points{o1.Get()}));
    // A view of a view.
    VykConnectionPoint* narrow = view->GetSubPoint(properties && !VykCriteria::ObjectType(VykClassId()));
    EXPECT_EQ(Sources(*narrow), (Points{p1.Get(), p2.Get()}));

    // Inserted at index 0 of the parent: first in the views that take it.
    Holder p4(1), o3(0);
    ASSERT_TRUE(d->ConnectSrcAt(0, p4.Get(), 6));
    ASSERT_TRUE(d->ConnectSrcAt(0, o3.Get(), 6));
    EXPECT_EQ(Sources(*d.Get()), (Points{o3.Get(), p4.Get(), p1.Get(), o1.Get(), p2.Get()}));
    EXPECT_EQ(Sources(*view), (Points{p4.Get(), p1.Get(), p2.Get()}));
    EXPECT_EQ(Sources(*narrow), (Points{p4.Get(), p1.Get(), p2.Get()}));
    EXPECT_EQ(Sources(*roots), (Points{o3.Get(), o1.Get()}));

    // Moves, swaps and removals in the parent.
    ASSERT_TRUE(d->MoveSrc(1, 4)); // o3 p1 o1 p2 p4
    EXPECT_EQ(Sources(*view), (Points{p1.Get(), p2.Get(), p4.Get()}));
    EXPECT_EQ(Sources(*narrow), (Points{p1.Get(), p2.Get(), p4.Get()}));
    ASSERT_TRUE(d->SwapSrc(0, 3)); // p2 p1 o1 o3 p4
    EXPECT_EQ(Sources(*view), (Points{p2.Get(), p1.Get(), p4.Get()}));
    EXPECT_EQ(Sources(*roots), (Points{o1.Get(), o3.Get()}));
    ASSERT_TRUE(d->DisconnectSrc(p1.Get()));
    EXPECT_EQ(Sources(*view), (Points{p2.Get(), p4.Get()}));
    EXPECT_EQ(Sources(*narrow), (Points{p2.Get(), p4.Get()}));
    ASSERT_TRUE(VykConnectionPoint::ReplaceSrc(d.Get(), o1.Get(), p1.Get(), -1)); // p2 p1 o3 p4
    EXPECT_EQ(Sources(*view), (Points{p2.Get(), p1.Get(), p4.Get()}));
    EXPECT_EQ(Sources(*roots), (Points{o3.Get()}));

    // Work done on a view is done on its parent.
    ASSERT_TRUE(view->MoveSrc(0, 2)); // p1 o3 p4 p2
    EXPECT_EQ(Sources(*d.Get()), (Points{p1.Get(), o3.Get(), p4.Get(), p2.Get()}));
    EXPECT_EQ(Sources(*view), (Points{p1.Get(), p4.Get(), p2.Get()}));
    EXPECT_FALSE(view->ConnectSrc(o2.Get(), 6)); // its filter refuses an object root
    ASSERT_TRUE(view->ConnectSrcAt(1, p3.Get(), 6)); // before p4
    EXPECT_EQ(Sources(*d.Get()), (Points{p1.Get(), o3.Get(), p3.Get(), p4.Get(), p2.Get()}));
    EXPECT_EQ(Sources(*view), (Points{p1.Get(), p3.Get(), p4.Get(), p2.Get()}));
    EXPECT_EQ(Destinations(*p3.Get()), (Points{d.Get()}));
    EXPECT_EQ(Sources(*p3.Get()), (Points{d.Get()}));
    ASSERT_TRUE(view->DisconnectSrc(p3.Get()));
    EXPECT_EQ(Sources(*view), (Points{p1.Get(), p4.Get(), p2.Get()}));

    // Dropping the views: they are rebuilt on the next query.
    d->DestroyOwnedChildren();
    EXPECT_EQ(d->GetSubPointCount(), 0);
    EXPECT_EQ(d->FindSubPoint(properties), nullptr);
    EXPECT_EQ(Sources(*d->GetSubPoint(properties)), (Points{p1.Get(), p4.Get(), p2.Get()}));
}

TEST_F(ConnectionPointTest, SourcesAppendedToAPointWithViewsJoinTheViewsThatTakeThem)
{
    // Views made before the sources come, as a scene's member queries are:
    // each appended source joins the views whose criteria it passes, at
    // their end, with its type; a view of a view takes the general way.
    Holder p1(1), p2(1), o1(0), o2(0), o3(0), d(0);
    const VykCriteria properties = VykCriteria::IsProperty();
    VykConnectionPoint* view = d->GetSubPoint(properties);
    VykConnectionPoint* roots = d->GetSubPoint(!properties);
    ASSERT_TRUE(d->ConnectSrc(p1.Get(), 6));
    ASSERT_TRUE(d->ConnectSrc(o1.Get(), 7));
    ASSERT_TRUE(d->ConnectSrc(p2.Get(), 6));
    EXPECT_EQ(Sources(*d.Get()), (Points{p1.Get(), o1.Get(), p2.Get()}));
    EXPECT_EQ(Sources(*view), (Points{p1.Get(), p2.Get()}));
    EXPECT_EQ(Sources(*roots), (Points{o1.Get()}));
    EXPECT_EQ(roots->GetSrcType(0), 7);
    EXPECT_EQ(Destinations(*o1.Get()), (Points{d.Get()}));
    EXPECT_EQ(Destinations(*p2.Get()), (Points{d.Get()}));

    VykConnectionPoint* narrow = view->GetSubPoint(properties && !VykCriteria::ObjectType(VykClassId()));
    ASSERT_TRUE(d->ConnectSrc(o2.Get(), 6));
    ASSERT_TRUE(d->ConnectSrc(p1.Get(), 8));
    EXPECT_EQ(Sources(*view), (Points{p1.Get(), p2.Get(), p1.Get()}));
    EXPECT_EQ(Sources(*narrow), (Points{p1.Get(), p2.Get(), p1.Get()}));
    EXPECT_EQ(Sources(*roots), (Points{o1.Get(), o2.Get()}));

    // Without the view of a view the short way serves again; removals
    // leave every list as the parent's order gives it.
    view->DestroyOwnedChildren();
    ASSERT_TRUE(d->ConnectSrc(o3.Get(), 6));
    ASSERT_TRUE(d->DisconnectSrc(o1.Get()));
    EXPECT_EQ(Sources(*d.Get()), (Points{p1.Get(), p2.Get(), o2.Get(), p1.Get(), o3.Get()}));
    EXPECT_EQ(Sources(*roots), (Points{o2.Get(), o3.Get()}));
    EXPECT_EQ(Sources(*view), (Points{p1.Get(), p2.Get(), p1.Get()}));
}

// A query of the caller's own that looks at another point's matching
// destinations while it tests (which can make a view there).
class ProbingQuery final : public VykQuery
{
public:
    explicit ProbingQuery(VykConnectionPoint* probed) : mProbed(probed) {}
    using VykQuery::IsEqual;
    bool IsValid(const VykPropertyHandle&) const override
    {
        mProbed->GetMatchingCount(false, VykCriteria::IsProperty());
        return true;
    }
    bool IsEqual(const VykQuery* other) const override { return other == this; }

private:
    VykConnectionPoint* mProbed;
};

TEST_F(ConnectionPointTest, AViewMadeWhileAFilterTestsJoinsTheNewConnection)
{
    // The destination's view asks a query of the caller's, which makes a
    // view on the source before the source's lists change: that view must
    // list the new destination too.
    Holder s(1), t1(1), t2(1), t3(1), t4(1), t5(1), d(1);
    for (Holder* t : {&t1, &t2, &t3, &t4, &t5})
        ASSERT_TRUE((*t)->ConnectSrc(s.Get(), 0));
    d->GetSubPoint(VykCriteria(new ProbingQuery(s.Get())));
    ASSERT_TRUE(d->ConnectSrc(s.Get(), 0));
    VykConnectionPoint* view = s->FindSubPoint(VykCriteria::IsProperty());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Destinations(*view), Destinations(*s.Get()));
    EXPECT_EQ(s->GetMatchingCount(false, VykCriteria::IsProperty()), 6);
}

TEST_F(ConnectionPointTest, DestroyedPointsLeaveNoEntryBehind)
{
    VykConnectionPoint keep, peer;
    VykConnectionPoint* gone = new VykConnectionPoint();
    ASSERT_TRUE(keep.ConnectSrc(gone, 6));
    ASSERT_TRUE(gone->ConnectSrc(&peer, 6));
    // A filter that would refuse a disconnection does not keep an entry alive.
    gone->SetFilter(VykCriteria::IsProperty(), 0);
    gone->GetSubPoint(VykCriteria::IsProperty());
    gone->Destroy();
    EXPECT_EQ(keep.GetSrcCount(), 0);
    EXPECT_EQ(peer.GetDstCount(), 0);

    // Released holders: normally the peers lose their entries; in fast-destroy
    // mode the lists are just dropped.
    Holder stays(1);
    VykConnectionHolder* normal = VykConnectionHolder::Create(nullptr, 3);
    ASSERT_TRUE(stays->ConnectSrc(normal->GetPoint(), 6));
    normal->AddRef();
    normal->Release(false);
    EXPECT_EQ(stays->GetSrcCount(), 1);
    normal->Release(false);
    EXPECT_EQ(stays->GetSrcCount(), 0);

    // Destroy on a holder's point disconnects it and leaves the freeing to the holder.
    Holder embedded(1);
    ASSERT_TRUE(stays->ConnectSrc(embedded.Get(), 6));
    embedded->Destroy();
    EXPECT_EQ(stays->GetSrcCount(), 0);
    EXPECT_EQ(embedded->GetDstCount(), 0);

    VykConnectionPoint wiped;
    VykConnectionPoint* other = new VykConnectionPoint();
    ASSERT_TRUE(wiped.ConnectSrc(other, 6));
    wiped.WipeConnections();
    EXPECT_EQ(wiped.GetSrcCount(), 0);
    EXPECT_EQ(other->GetDstCount(), 1);
    other->WipeConnections();
    other->Destroy();
}

// A point's lists share their first room: a point whose last connection went
// fills again on either side, keeps the order it is given and moves, and its
// peers list it as before.
TEST_F(ConnectionPointTest, APointEmptiedFillsAgainOnEitherSideInOrder)
{
    Holder p(0), a(0), b(0), c(0), d(0);
    ASSERT_TRUE(p->ConnectSrc(a.Get(), 0));
    ASSERT_TRUE(p->DisconnectSrc(a.Get()));
    EXPECT_EQ(Sources(*p.Get()), Points{});
    EXPECT_EQ(Destinations(*a.Get()), Points{});

    ASSERT_TRUE(p->ConnectDst(b.Get(), 0));
    ASSERT_TRUE(p->ConnectDst(c.Get(), 0));
    ASSERT_TRUE(p->ConnectSrc(d.Get(), 0));
    ASSERT_TRUE(p->ConnectSrcAt(0, a.Get(), 0));
    EXPECT_EQ(Sources(*p.Get()), (Points{a.Get(), d.Get()}));
    EXPECT_TRUE(p->MoveSrc(0, 1));
    ASSERT_TRUE(p->ConnectSrc(c.Get(), 0));
    EXPECT_EQ(Sources(*p.Get()), (Points{d.Get(), a.Get(), c.Get()}));
    EXPECT_EQ(Destinations(*p.Get()), (Points{b.Get(), c.Get()}));
    EXPECT_EQ(Sources(*c.Get()), Points{p.Get()});
    EXPECT_EQ(Destinations(*c.Get()), Points{p.Get()});

    EXPECT_TRUE(p->DisconnectAllDst());
    EXPECT_EQ(Destinations(*p.Get()), Points{});
    EXPECT_EQ(Sources(*p.Get()), (Points{d.Get(), a.Get(), c.Get()}));
    ASSERT_TRUE(p->ConnectDst(d.Get(), 0));
    EXPECT_TRUE(p->DisconnectSrcAt(1));
    EXPECT_EQ(Sources(*p.Get()), (Points{d.Get(), c.Get()}));
    EXPECT_EQ(Destinations(*p.Get()), Points{d.Get()});

    p->DisconnectAll();
    for (Holder* peer : {&a, &b, &c, &d}) {
        EXPECT_EQ(Sources(*peer->Get()), Points{});
        EXPECT_EQ(Destinations(*peer->Get()), Points{});
    }
    ASSERT_TRUE(p->ConnectDst(a.Get(), 0));
    ASSERT_TRUE(p->ConnectSrc(b.Get(), 0));
    EXPECT_EQ(Destinations(*p.Get()), Points{a.Get()});
    EXPECT_EQ(Sources(*p.Get()), Points{b.Get()});
    EXPECT_EQ(Sources(*a.Get()), Points{p.Get()});
    EXPECT_EQ(Destinations(*b.Get()), Points{p.Get()});
}

// A point's first entries sit in the room its two lists share, however
// they came: connected quietly or with notices, at an index, moved, given
// to a view, or to a view emptied and filled again.
TEST_F(ConnectionPointTest, APointsFirstEntriesSitInTheRoomItsListsShare)
{
    const auto inRoom = [](const VykConnectionPoint* point, bool sources) {
        const VykConnectionList& lists = point->GetConnections();
        const VykConnectionEntries& list = sources ? lists.mSources : lists.mDestinations;
        const VykConnectionEntry* first = &list[0];
        return first >= lists.mRoom.slots && first < lists.mRoom.slots + VykConnectionEntries::kRoomLength;
    };
    const VykCriteria properties = VykCriteria::IsProperty();
    std::vector<Seen> log;
    const struct
    {
        const char* name;
        // Returns the point and the side whose entries should be in its room.
        void (*run)(Holder& p, Holder& a, Holder& b, RecordingPoint& told, const VykCriteria& criteria,
                    const VykConnectionPoint*& point, bool& sources);
    } kCases[] = {
        {"a source connected quietly",
         [](Holder& p, Holder& a, Holder&, RecordingPoint&, const VykCriteria&, const VykConnectionPoint*& point,
            bool& sources) {
             ASSERT_TRUE(p->ConnectSrc(a.Get(), 0));
             point = p.Get();
             sources = true;
         }},
        {"a destination connected at an index",
         [](Holder& p, Holder& a, Holder& b, RecordingPoint&, const VykCriteria&, const VykConnectionPoint*& point,
            bool& sources) {
             ASSERT_TRUE(p->ConnectDst(a.Get(), 0));
             ASSERT_TRUE(p->ConnectDstAt(0, b.Get(), 0));
             point = p.Get();
             sources = false;
         }},
        {"a point told of its connections",
         [](Holder&, Holder& a, Holder&, RecordingPoint& told, const VykCriteria&, const VykConnectionPoint*& point,
            bool& sources) {
             ASSERT_TRUE(told.ConnectSrc(a.Get(), 0));
             point = &told;
             sources = true;
         }},
        {"entries moved",
         [](Holder& p, Holder& a, Holder& b, RecordingPoint&, const VykCriteria&, const VykConnectionPoint*& point,
            bool& sources) {
             ASSERT_TRUE(p->ConnectDst(a.Get(), 0));
             ASSERT_TRUE(p->ConnectDst(b.Get(), 0));
             ASSERT_TRUE(p->MoveDst(0, 1));
             point = p.Get();
             sources = false;
         }},
        {"a view filled, joined and reordered",
         [](Holder& p, Holder& a, Holder& b, RecordingPoint&, const VykCriteria& criteria,
            const VykConnectionPoint*& point, bool& sources) {
             ASSERT_TRUE(p->ConnectSrc(a.Get(), 0));
             point = p->GetSubPoint(criteria);
             ASSERT_TRUE(p->ConnectSrc(b.Get(), 0));
             ASSERT_TRUE(p->MoveSrc(0, 1));
             ASSERT_EQ(Sources(*point), (Points{b.Get(), a.Get()}));
             sources = true;
         }},
        {"a view emptied and filled again",
         [](Holder& p, Holder& a, Holder& b, RecordingPoint&, const VykCriteria& criteria,
            const VykConnectionPoint*& point, bool& sources) {
             ASSERT_TRUE(p->ConnectDst(a.Get(), 0));
             ASSERT_TRUE(p->ConnectDst(b.Get(), 0));
             point = p->GetSubPoint(criteria);
             ASSERT_TRUE(p->MoveDst(0, 1));
             ASSERT_EQ(Destinations(*point), (Points{b.Get(), a.Get()}));
             sources = false;
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Holder p(1), a(1), b(1);
        RecordingPoint told(&log);
        const VykConnectionPoint* point = nullptr;
        bool sources = true;
        c.run(p, a, b, told, properties, point, sources);
        ASSERT_NE(point, nullptr);
        ASSERT_GT(sources ? point->GetSrcCount() : point->GetDstCount(), 0);
        EXPECT_TRUE(inRoom(point, sources));
        // The peers' single entries sit in their rooms too.
        for (Holder* peer : {&a, &b}) {
            for (const bool side : {true, false}) {
                if ((side ? peer->Get()->GetSrcCount() : peer->Get()->GetDstCount()) > 0) {
                    EXPECT_TRUE(inRoom(peer->Get(), side));
                }
            }
        }
    }
}

TEST_F(ConnectionPointTest, ParentsNeverFormALoop)
{
    VykConnectionPoint a, b;
    VykConnectionPoint* c = new VykConnectionPoint();
    EXPECT_TRUE(b.SetParent(&a));
    EXPECT_FALSE(b.SetParent(&a));
    EXPECT_TRUE(c->SetParent(&b));
    EXPECT_FALSE(a.SetParent(c));
    EXPECT_FALSE(a.SetParent(&a));

    // A view made by hand: it joins the parent's views and is filled from it.
    VykConnectionPoint source;
    ASSERT_TRUE(b.ConnectSrc(&source, 6));
    c->SetFilter(VykCriteria(), VykConnectionPoint::kSubPoint);
    EXPECT_EQ(b.GetSubPointCount(), 1);
    EXPECT_EQ(Sources(*c), (Points{&source}));
    EXPECT_TRUE(c->SetParent(nullptr));
    EXPECT_EQ(b.GetSubPointCount(), 0);
    c->Destroy();
}

TEST_F(ConnectionPointTest, LongListsStillFindAndRemoveThePointsFirstEntry)
{
    // Long enough for the lists to keep entry counts; several points are
    // listed twice, with different types.
    constexpr int kPeers = 48;
    std::deque<Holder> peers;
    for (int i = 0; i < kPeers; ++i)
        peers.emplace_back(i % 3 == 0 ? 0 : 1);
    Holder hub(0);
    for (int i = 0; i < kPeers; ++i)
        ASSERT_TRUE(hub->ConnectSrc(peers[i].Get(), i));
    VykConnectionPoint* view = hub->GetSubPoint(VykCriteria::IsProperty());

    // Every point's first entry, as a plain walk of the list finds it.
    auto expectFirstEntries = [&](const char* step) {
        const Points sources = Sources(*hub.Get());
        const Points viewed = Sources(*view);
        for (Holder& peer : peers) {
            const auto at = std::find(sources.begin(), sources.end(), peer.Get());
            const int expected = at == sources.end() ? -1 : static_cast<int>(at - sources.begin());
            EXPECT_EQ(hub->FindSrc(peer.Get()), expected) << step;
            EXPECT_EQ(hub->IsConnectedSrc(peer.Get()), expected >= 0) << step;
            const auto inView = std::find(viewed.begin(), viewed.end(), peer.Get());
            EXPECT_EQ(view->FindSrc(peer.Get()), inView == viewed.end() ? -1 : static_cast<int>(inView - viewed.begin()))
                << step;
        }
        EXPECT_EQ(hub->FindSrc(hub.Get()), -1) << step;
    };
    expectFirstEntries("connected in order");

    VykConnectionPoint* p1 = peers[1].Get();
    VykConnectionPoint* p2 = peers[2].Get();
    VykConnectionPoint* p40 = peers[40].Get();
    ASSERT_TRUE(hub->ConnectSrc(p1, 100));         // second entry at the end
    ASSERT_TRUE(hub->ConnectSrcAt(0, p40, 101));   // second entry in front
    ASSERT_TRUE(hub->ConnectSrcAt(20, p2, 102));   // second entry before the first's old place
    expectFirstEntries("points listed twice");
    EXPECT_EQ(hub->FindSrc(p40), 0);

    // Disconnecting removes the first entry of the pair, whatever its type.
    ASSERT_TRUE(hub->DisconnectSrc(p40));
    EXPECT_EQ(hub->GetSrcType(hub->FindSrc(p40)), 40);
    ASSERT_TRUE(hub->DisconnectSrc(p1));
    EXPECT_EQ(hub->GetSrcType(hub->FindSrc(p1)), 100);
    expectFirstEntries("one of each pair removed");

    ASSERT_TRUE(hub->MoveSrc(hub->GetSrcCount() - 1, 0));
    ASSERT_TRUE(hub->SwapSrc(3, 30));
    expectFirstEntries("reordered");

    ASSERT_TRUE(hub->DisconnectSrc(p2));
    ASSERT_TRUE(hub->DisconnectSrc(p2));
    EXPECT_FALSE(hub->DisconnectSrc(p2));
    EXPECT_EQ(Destinations(*p2), Points{});
    expectFirstEntries("a pair removed entirely");

    // Emptied and refilled in the other order.
    ASSERT_TRUE(hub->DisconnectAllSrc());
    expectFirstEntries("emptied");
    for (int i = kPeers - 1; i >= 0; --i)
        ASSERT_TRUE(hub->ConnectSrc(peers[i].Get(), i));
    expectFirstEntries("refilled backwards");

    // A point that goes away takes exactly its own entries, each by its type.
    VykConnectionPoint* leaving = new VykConnectionPoint();
    ASSERT_TRUE(hub->ConnectSrc(leaving, 1));
    ASSERT_TRUE(hub->ConnectSrcAt(3, leaving, 2));
    const Points before = Sources(*hub.Get());
    leaving->Destroy();
    Points expected;
    for (const VykConnectionPoint* point : before) {
        if (point != leaving)
            expected.push_back(point);
    }
    EXPECT_EQ(Sources(*hub.Get()), expected);
    expectFirstEntries("after a point was destroyed");
}

// An entry list keeps its order through insertions and removals at the
// front, in the middle and at the end, in any mix, as a plain sequence does.
TEST(ConnectionEntries, KeepTheOrderOfAPlainSequence)
{
    struct Step {
        bool insert;
        int where; // 0 front, 1 middle, 2 end
    };
    const std::vector<Step> steps = {
        {true, 2}, {true, 2}, {true, 2}, {true, 2}, {true, 2}, {true, 2}, {false, 0}, {false, 0},
        {true, 0}, {true, 1}, {false, 1}, {false, 2}, {true, 2}, {true, 2}, {true, 2}, {true, 2},
        {true, 2}, {false, 0}, {false, 0}, {false, 0}, {true, 2}, {true, 2}, {true, 2}, {true, 2},
        {true, 2}, {true, 0}, {true, 0}, {false, 1}, {false, 0}, {false, 2}, {false, 0}, {false, 0},
        {false, 0}, {false, 0}, {false, 0}, {false, 0}, {false, 0}, {false, 0}, {false, 0}, {true, 1},
    };
    VykConnectionEntries entries;
    std::deque<int32_t> model;
    int32_t next = 1;
    for (size_t s = 0; s < steps.size(); ++s) {
        const int count = static_cast<int>(model.size());
        const int at = steps[s].where == 0 ? 0 : steps[s].where == 1 ? count / 2 : count;
        if (steps[s].insert) {
            EXPECT_EQ(entries.InsertAt(at, VykConnectionEntry{nullptr, next}, nullptr), at);
            model.insert(model.begin() + at, next++);
        } else if (count > 0) {
            const int index = at < count ? at : count - 1;
            EXPECT_TRUE(entries.RemoveAt(index));
            model.erase(model.begin() + index);
        }
        ASSERT_EQ(entries.GetCount(), static_cast<int>(model.size())) << "step " << s;
        for (int i = 0; i < entries.GetCount(); ++i)
            ASSERT_EQ(entries[i].mType, model[static_cast<size_t>(i)]) << "step " << s << " entry " << i;
        EXPECT_LE(entries.GetCount(), entries.GetCapacity());
    }
    EXPECT_FALSE(entries.RemoveAt(entries.GetCount()));
    EXPECT_EQ(entries.InsertAt(-1, VykConnectionEntry{nullptr, 0}, nullptr), -1);
    {
        // A list emptied entry by entry keeps its storage; removing from it
        // then fails and leaves it empty.
        VykConnectionEntries emptied;
        for (int32_t i = 0; i < 5; ++i)
            emptied.InsertAt(i, VykConnectionEntry{nullptr, i}, nullptr);
        while (emptied.GetCount() > 0)
            EXPECT_TRUE(emptied.RemoveAt(0));
        EXPECT_FALSE(emptied.RemoveAt(0));
        EXPECT_EQ(emptied.GetCount(), 0);
        EXPECT_EQ(emptied.InsertAt(0, VykConnectionEntry{nullptr, 7}, nullptr), 0);
        EXPECT_EQ(emptied[0].mType, 7);
    }
    // An entry of the list itself inserted at the front.
    entries.InsertAt(0, entries[entries.GetCount() - 1], nullptr);
    EXPECT_EQ(entries[0].mType, entries[entries.GetCount() - 1].mType);
}

// Two lists exchanged keep their entries whether they sit in the room their
// point's lists share or in a block of their own, and each list grows and
// shrinks on its own after; the lists sharing their rooms keep theirs.
TEST(ConnectionEntries, ExchangedListsKeepTheirEntries)
{
    const int lengths[] = {0, 1, 2, 3, 6};
    // Alone, or as the lists of two points whose other lists took the room
    // first (or not).
    enum Kind { kAlone, kRoomFree, kRoomTaken };
    for (Kind kind : {kAlone, kRoomFree, kRoomTaken})
    for (int a : lengths) {
        for (int b : lengths) {
            SCOPED_TRACE("lengths " + std::to_string(a) + " and " + std::to_string(b) + " kind " +
                         std::to_string(kind));
            VykConnectionEntries aloneFirst;
            VykConnectionEntries aloneSecond;
            VykConnectionList firstPoint;
            VykConnectionList secondPoint;
            if (kind == kRoomTaken) {
                firstPoint.mDestinations.Add(VykConnectionEntry{nullptr, 500}, &firstPoint.mRoom);
                secondPoint.mSources.Add(VykConnectionEntry{nullptr, 600}, &secondPoint.mRoom);
            }
            VykConnectionEntries& first = kind == kAlone ? aloneFirst : firstPoint.mSources;
            VykConnectionEntries& second = kind == kAlone ? aloneSecond : secondPoint.mDestinations;
            VykConnectionEntries::Room* firstRoom = kind == kAlone ? nullptr : &firstPoint.mRoom;
            VykConnectionEntries::Room* secondRoom = kind == kAlone ? nullptr : &secondPoint.mRoom;
            for (int i = 0; i < a; ++i)
                first.Add(VykConnectionEntry{nullptr, 100 + i}, firstRoom);
            for (int i = 0; i < b; ++i)
                second.Add(VykConnectionEntry{nullptr, 200 + i}, secondRoom);
            first.Swap(second, firstRoom, secondRoom);
            // Each takes one more entry and loses its first: a list reading
            // the other's room would show the other's entries.
            first.Add(VykConnectionEntry{nullptr, 300}, firstRoom);
            second.Add(VykConnectionEntry{nullptr, 400}, secondRoom);
            EXPECT_TRUE(first.RemoveAt(0));
            EXPECT_TRUE(second.RemoveAt(0));
            ASSERT_EQ(first.GetCount(), b);
            ASSERT_EQ(second.GetCount(), a);
            for (int i = 0; i < b; ++i)
                EXPECT_EQ(first[i].mType, i + 1 < b ? 201 + i : 300);
            for (int i = 0; i < a; ++i)
                EXPECT_EQ(second[i].mType, i + 1 < a ? 101 + i : 400);
            if (kind == kRoomTaken) {
                ASSERT_EQ(firstPoint.mDestinations.GetCount(), 1);
                EXPECT_EQ(firstPoint.mDestinations[0].mType, 500);
                ASSERT_EQ(secondPoint.mSources.GetCount(), 1);
                EXPECT_EQ(secondPoint.mSources[0].mType, 600);
            }
        }
    }
}

// The two lists of a point share one room for their first entries: whichever
// list takes it, fills it, grows out of it, empties or is cleared, each list
// keeps its own entries in order, and the other list's never show.
TEST(ConnectionEntries, TheTwoListsOfAPointKeepTheirOwnEntriesAroundTheirSharedRoom)
{
    enum Op { kAdd, kFront, kMiddle, kRemoveFirst, kRemoveLast, kClear };
    struct Step {
        bool sources;
        Op op;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"first entry on either side", {{true, kAdd}, {false, kAdd}, {false, kAdd}, {true, kAdd}}},
        {"last entry removed, then the list fills again",
         {{false, kAdd}, {false, kRemoveFirst}, {false, kAdd}, {false, kFront}, {true, kAdd}, {false, kRemoveLast},
          {false, kRemoveLast}, {true, kAdd}, {true, kAdd}}},
        {"room given back, then taken by the other list",
         {{true, kAdd}, {true, kAdd}, {false, kAdd}, {true, kClear}, {false, kClear}, {false, kAdd}, {false, kAdd},
          {true, kAdd}, {false, kRemoveFirst}, {true, kFront}}},
        {"grows out of the room and back",
         {{true, kAdd}, {true, kAdd}, {true, kMiddle}, {false, kAdd}, {false, kAdd}, {true, kRemoveFirst},
          {true, kRemoveLast}, {true, kRemoveLast}, {false, kFront}, {false, kMiddle}, {true, kAdd}}},
        {"reordered inside the room",
         {{false, kAdd}, {false, kFront}, {false, kRemoveLast}, {false, kMiddle}, {false, kRemoveFirst},
          {false, kAdd}, {true, kFront}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykConnectionList lists;
        std::deque<int32_t> model[2];
        int32_t next = 1;
        for (size_t s = 0; s < c.steps.size(); ++s) {
            const Step& step = c.steps[s];
            VykConnectionEntries& list = step.sources ? lists.mSources : lists.mDestinations;
            std::deque<int32_t>& expected = model[step.sources ? 0 : 1];
            const int count = static_cast<int>(expected.size());
            switch (step.op) {
            case kAdd:
                list.ReserveOne(&lists.mRoom);
                EXPECT_EQ(list.Add(VykConnectionEntry{nullptr, next}, &lists.mRoom), count);
                expected.push_back(next++);
                break;
            case kFront:
            case kMiddle: {
                const int at = step.op == kFront ? 0 : count / 2;
                EXPECT_EQ(list.InsertAt(at, VykConnectionEntry{nullptr, next}, &lists.mRoom), at);
                expected.insert(expected.begin() + at, next++);
                break;
            }
            case kRemoveFirst:
            case kRemoveLast:
                ASSERT_GT(count, 0);
                EXPECT_TRUE(list.RemoveAt(step.op == kRemoveFirst ? 0 : count - 1));
                if (step.op == kRemoveFirst)
                    expected.pop_front();
                else
                    expected.pop_back();
                break;
            case kClear:
                list.Clear(&lists.mRoom);
                expected.clear();
                break;
            }
            for (int side = 0; side < 2; ++side) {
                const VykConnectionEntries& read = side == 0 ? lists.mSources : lists.mDestinations;
                ASSERT_EQ(read.GetCount(), static_cast<int>(model[side].size())) << "step " << s << " side " << side;
                for (int i = 0; i < read.GetCount(); ++i)
                    EXPECT_EQ(read[i].mType, model[side][static_cast<size_t>(i)]) << "step " << s << " side " << side;
            }
        }
    }
}

// A list that is searched as it grows keeps every answer while its entries
// move from the shared room (or no block) through each larger block, the
// short ones that can take no index and the long ones that carry it, made
// by a search, kept across insertions, dropped when the block grows, and
// made again; removals inside leave holes in the indexed ones. Cleared, a
// list with room shares it again with the other list.
TEST(ConnectionEntries, SearchedListsKeepTheirAnswersThroughEveryBlockSize)
{
    constexpr int kPoints = 5;
    std::vector<std::unique_ptr<VykConnectionPoint>> points;
    for (int i = 0; i < kPoints; ++i)
        points.push_back(std::make_unique<VykConnectionPoint>());
    for (const bool withRoom : {false, true}) {
        SCOPED_TRACE(withRoom ? "list with room" : "list alone");
        VykConnectionEntries alone;
        VykConnectionList lists;
        VykConnectionEntries& entries = withRoom ? lists.mDestinations : alone;
        VykConnectionEntries::Room* room = withRoom ? &lists.mRoom : nullptr;
        std::deque<VykConnectionEntry> model;
        for (int32_t step = 0; step < 300; ++step) {
            const VykConnectionEntry entry{points[static_cast<size_t>(step % kPoints)].get(), step};
            entries.Add(entry, room);
            model.push_back(entry);
            if (step % 7 == 6) {
                const size_t inside = model.size() / 2;
                EXPECT_TRUE(entries.RemoveAt(static_cast<int>(inside)));
                model.erase(model.begin() + static_cast<ptrdiff_t>(inside));
            }
            ASSERT_EQ(entries.GetCount(), static_cast<int>(model.size())) << "step " << step;
            for (const auto& point : points) {
                const auto first = std::find_if(model.begin(), model.end(),
                                                [&](const VykConnectionEntry& e) { return e.mPoint == point.get(); });
                const int listed = static_cast<int>(std::count_if(
                    model.begin(), model.end(), [&](const VykConnectionEntry& e) { return e.mPoint == point.get(); }));
                const int expected = first == model.end() ? -1 : static_cast<int>(first - model.begin());
                int occurrences = 0;
                EXPECT_EQ(entries.Find(point.get(), &occurrences), expected) << "step " << step;
                if (occurrences != -1) {
                    EXPECT_EQ(occurrences, listed) << "step " << step;
                }
            }
            EXPECT_EQ(entries[entries.GetCount() - 1], model.back()) << "step " << step;
        }
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(entries[static_cast<int>(i)], model[i]) << "entry " << i;
        entries.Clear(room);
        entries.Add(VykConnectionEntry{points[0].get(), 1}, room);
        lists.mSources.Add(VykConnectionEntry{points[1].get(), 2}, &lists.mRoom);
        EXPECT_EQ(entries.Find(points[0].get()), 0);
        ASSERT_EQ(entries.GetCount(), 1);
        EXPECT_EQ(entries[0].mType, 1);
        ASSERT_EQ(lists.mSources.GetCount(), 1);
        EXPECT_EQ(lists.mSources[0].mType, 2);
    }
}

// Long entry lists (indexed, with holes left by removals inside them) keep
// the order, the positions and the first entry of each point that a plain
// sequence gives, whatever mix of insertions, removals and reads reaches them.
TEST(ConnectionEntries, LongListsAnswerAsAPlainSequence)
{
    // Each case: how many entries first (appended), then the steps drawn:
    // out of 8, how many insert and where removals fall.
    enum Where { kFront, kMiddle, kBack, kAnywhere };
    struct Case {
        const char* name;
        int start;
        int steps;
        int inserts;  // of 8 steps
        Where insertAt;
        Where removeAt;
    };
    const std::vector<Case> cases = {
        {"removals anywhere", 300, 400, 1, kBack, kAnywhere},
        {"removals from the front", 200, 250, 0, kBack, kFront},
        {"removals from the back", 200, 250, 0, kBack, kBack},
        {"removals in the middle", 200, 260, 2, kBack, kMiddle},
        {"insertions in front among removals", 120, 600, 4, kFront, kAnywhere},
        {"insertions anywhere among removals", 120, 600, 4, kAnywhere, kAnywhere},
        {"shrunk below the indexed length and grown again", 40, 300, 3, kBack, kAnywhere},
    };
    constexpr int kPoints = 97; // fewer than the entries: points listed several times
    std::vector<std::unique_ptr<VykConnectionPoint>> points;
    for (int i = 0; i < kPoints; ++i)
        points.push_back(std::make_unique<VykConnectionPoint>());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t seed = 12345;
        auto draw = [&](int range) {
            seed = seed * 1664525u + 1013904223u;
            return range <= 0 ? 0 : static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
        };
        auto at = [&](Where where, int count) {
            switch (where) {
            case kFront: return 0;
            case kMiddle: return count / 2;
            case kBack: return count;
            default: return draw(count + 1);
            }
        };
        VykConnectionEntries entries;
        std::deque<VykConnectionEntry> model;
        int32_t nextType = 0;
        auto insert = [&](int where) {
            const VykConnectionEntry entry{points[static_cast<size_t>(draw(kPoints))].get(), nextType++};
            EXPECT_EQ(entries.InsertAt(where, entry, nullptr), where);
            model.insert(model.begin() + where, entry);
        };
        auto check = [&](int step) {
            const int count = static_cast<int>(model.size());
            ASSERT_EQ(entries.GetCount(), count) << "step " << step;
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(entries[i], model[static_cast<size_t>(i)]) << "step " << step << " entry " << i;
            for (const auto& point : points) {
                const auto first = std::find_if(model.begin(), model.end(),
                                                [&](const VykConnectionEntry& e) { return e.mPoint == point.get(); });
                const int expected = first == model.end() ? -1 : static_cast<int>(first - model.begin());
                int occurrences = 0;
                ASSERT_EQ(entries.Find(point.get(), &occurrences), expected) << "step " << step;
                const int listed = static_cast<int>(std::count_if(
                    model.begin(), model.end(), [&](const VykConnectionEntry& e) { return e.mPoint == point.get(); }));
                if (occurrences >= 0) {
                    ASSERT_EQ(occurrences, listed) << "step " << step;
                }
                if (expected >= 0) {
                    // The entry of a given type, else the first.
                    const int32_t type = model.back().mType;
                    const auto typed = std::find(first, model.end(), VykConnectionEntry{point.get(), type});
                    ASSERT_EQ(entries.FindTyped(point.get(), type),
                              typed == model.end() ? expected : static_cast<int>(typed - model.begin()))
                        << "step " << step;
                }
            }
        };
        for (int i = 0; i < c.start; ++i)
            insert(i);
        check(-1);
        for (int step = 0; step < c.steps; ++step) {
            const int count = static_cast<int>(model.size());
            if (draw(8) < c.inserts || count == 0) {
                insert(at(c.insertAt, count));
            } else {
                int index = at(c.removeAt, count);
                if (index >= count)
                    index = count - 1;
                ASSERT_TRUE(entries.RemoveAt(index));
                model.erase(model.begin() + index);
            }
            // Reads by position most of the time; now and then the whole array.
            if (step % 7 == 0)
                check(step);
            if (step % 61 == 0 && !model.empty()) {
                ASSERT_TRUE(std::equal(model.begin(), model.end(), entries.begin(), entries.end()));
                ASSERT_EQ(entries.Find(model.back().mPoint), static_cast<int>(
                    std::find_if(model.begin(), model.end(),
                                 [&](const VykConnectionEntry& e) { return e.mPoint == model.back().mPoint; }) -
                    model.begin()));
            }
            // Insertions prepared ahead never allocate, holes or not.
            if (step % 13 == 0)
                entries.ReserveOne(nullptr);
            EXPECT_LE(entries.GetCount(), entries.GetCapacity());
        }
        check(c.steps);
    }
}

// A long list that nothing has indexed yet answers for its first entry at
// once: the first entry is the one in front, also once the one before it left.
TEST(ConnectionEntries, ALongListNotYetIndexedFindsItsFirstEntry)
{
    constexpr int kCount = VykConnectionEntries::kIndexedLength + 8;
    std::vector<std::unique_ptr<VykConnectionPoint>> points;
    VykConnectionEntries entries;
    for (int i = 0; i < kCount; ++i) {
        points.push_back(std::make_unique<VykConnectionPoint>());
        entries.Add(VykConnectionEntry{points.back().get(), i}, nullptr);
    }
    EXPECT_EQ(entries.Find(points[0].get()), 0);
    ASSERT_TRUE(entries.RemoveAt(0));
    EXPECT_EQ(entries.Find(points[0].get()), -1);
    EXPECT_EQ(entries.Find(points[1].get()), 0);
    EXPECT_EQ(entries.Find(points[kCount - 1].get()), kCount - 2);
    int occurrences = 0;
    EXPECT_EQ(entries.Find(points[1].get(), &occurrences), 0);
    EXPECT_EQ(occurrences, 1);
}

TEST(ConnectionEntries, AnIndexedListFindsFarMorePointsThanItsFirstKeys)
{
    // The index is made for a list of 40 points, then many thousands more
    // distinct points join it, far past the keys it was made with; every
    // point stays found at its position, before and after removals.
    constexpr int kFirst = 40;
    constexpr int kCount = 20000;
    std::vector<std::unique_ptr<VykConnectionPoint>> points;
    for (int i = 0; i < kCount; ++i)
        points.push_back(std::make_unique<VykConnectionPoint>());
    VykConnectionEntries entries;
    for (int i = 0; i < kFirst; ++i)
        entries.Add(VykConnectionEntry{points[static_cast<size_t>(i)].get(), i}, nullptr);
    int occurrences = -1;
    ASSERT_EQ(entries.Find(points[0].get(), &occurrences), 0);
    ASSERT_EQ(occurrences, 1) << "the list is indexed now";
    // Each point looked for as it joins, so that the list stays indexed.
    for (int i = kFirst; i < kCount; ++i) {
        entries.Add(VykConnectionEntry{points[static_cast<size_t>(i)].get(), i}, nullptr);
        ASSERT_EQ(entries.Find(points[static_cast<size_t>(i)].get()), i);
    }
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(entries.Find(points[static_cast<size_t>(i)].get(), &occurrences), i);
        ASSERT_EQ(occurrences, 1);
    }
    // Every third entry removed from inside the list, last first.
    for (int i = kCount - 2; i > 0; i -= 3)
        ASSERT_TRUE(entries.RemoveAt(i));
    int position = 0;
    for (int i = 0; i < kCount; ++i) {
        const bool removed = i > 0 && i < kCount - 1 && (kCount - 2 - i) % 3 == 0;
        ASSERT_EQ(entries.Find(points[static_cast<size_t>(i)].get()), removed ? -1 : position) << i;
        position += removed ? 0 : 1;
    }
    EXPECT_EQ(entries.GetCount(), position);
}

// A point with a long source list reports, for every removal inside it, the
// positions a plain list gives, in its events and in its views, and keeps
// the order of what remains.
TEST_F(ConnectionPointTest, RemovalsFromLongListsReportPlainPositions)
{
    constexpr int kPeers = 150;
    std::vector<Seen> log;
    RecordingPoint hub(&log);
    std::deque<Holder> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.emplace_back(i % 4 == 0 ? 0 : 1);
        ASSERT_TRUE(hub.ConnectSrc(peers.back().Get(), i));
    }
    // Every tenth peer listed a second time, further on.
    for (int i = 0; i < kPeers; i += 10)
        ASSERT_TRUE(hub.ConnectSrcAt(kPeers / 2 + i / 2, peers[static_cast<size_t>(i)].Get(), 500 + i));
    VykConnectionPoint* view = hub.GetSubPoint(VykCriteria::IsProperty());
    Points model = Sources(hub);
    Points viewModel = Sources(*view);

    // Every third peer from the middle outwards, then the rest of the odd ones.
    std::vector<int> order;
    for (int d = 0; d < kPeers / 2; d += 3) {
        order.push_back(kPeers / 2 + d);
        order.push_back(kPeers / 2 - 1 - d);
    }
    for (int i = 1; i < kPeers; i += 2) {
        if (std::find(order.begin(), order.end(), i) == order.end())
            order.push_back(i);
    }
    int step = 0;
    for (int i : order) {
        VykConnectionPoint* leaving = peers[static_cast<size_t>(i)].Get();
        const int expected = static_cast<int>(std::find(model.begin(), model.end(), leaving) - model.begin());
        ASSERT_EQ(hub.FindSrc(leaving), expected) << "peer " << i;
        log.clear();
        ASSERT_TRUE(hub.DisconnectSrc(leaving));
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0], (Seen{&hub, VykConnectionPoint::kBeforeRemoveSource, expected})) << "peer " << i;
        EXPECT_EQ(log[1], (Seen{&hub, VykConnectionPoint::kRemovedSource, expected})) << "peer " << i;
        model.erase(model.begin() + expected);
        const auto inView = std::find(viewModel.begin(), viewModel.end(), leaving);
        if (inView != viewModel.end())
            viewModel.erase(inView);
        // Connected again now and then: appended at the end.
        if (++step % 5 == 0) {
            ASSERT_TRUE(hub.ConnectSrc(leaving, 1000 + i));
            model.push_back(leaving);
            if (i % 4 != 0)
                viewModel.push_back(leaving);
        }
        if (step % 4 == 0) {
            ASSERT_EQ(Sources(hub), model) << "after peer " << i;
            ASSERT_EQ(Sources(*view), viewModel) << "after peer " << i;
        }
    }
    EXPECT_EQ(Sources(hub), model);
    EXPECT_EQ(Sources(*view), viewModel);
    for (size_t i = 0; i < model.size(); ++i)
        EXPECT_EQ(hub.FindSrc(model[i]), std::find(model.begin(), model.end(), model[i]) - model.begin());
    for (size_t i = 0; i < viewModel.size(); ++i)
        EXPECT_EQ(view->FindSrc(viewModel[i]),
                  std::find(viewModel.begin(), viewModel.end(), viewModel[i]) - viewModel.begin());
    // Moves and insertions by position among the holes.
    ASSERT_TRUE(hub.MoveSrc(static_cast<int>(model.size()) - 1, 3));
    std::rotate(model.begin() + 3, model.end() - 1, model.end());
    Holder late(1);
    ASSERT_TRUE(hub.ConnectSrcAt(7, late.Get(), 5));
    model.insert(model.begin() + 7, late.Get());
    EXPECT_EQ(Sources(hub), model);
    EXPECT_EQ(hub.FindSrc(late.Get()), 7);
    hub.DisconnectAllSrc();
    EXPECT_EQ(hub.GetSrcCount(), 0);
    EXPECT_EQ(view->GetSrcCount(), 0);
}

// Points going in the order a long list holds them, and some out of it, each
// take exactly their own entries from it: a point listed twice loses the
// entry of each connection, whichever of the two comes first in the list, as
// the indexes a listening hub hears show.
TEST_F(ConnectionPointTest, PointsLeavingALongListTakeOnlyTheirOwnEntries)
{
    struct Case
    {
        bool hubIsDestination;
        bool hubHasView;
        bool hubListens;
    };
    const Case cases[] = {{true, false, false}, {false, false, false}, {true, true, false},
                          {false, true, false}, {true, false, true},   {false, false, true}};
    for (const Case c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hubIsDestination << c.hubHasView << c.hubListens);
        std::vector<Seen> log;
        Holder hubHolder(0);
        RecordingPoint listening(&log);
        VykConnectionPoint* hub = c.hubListens ? &listening : hubHolder.Get();
        const int peerCount = VykConnectionEntries::kIndexedLength + 8;
        std::vector<std::unique_ptr<Holder>> peers;
        std::vector<VykConnectionEntry> model;
        auto connect = [&](VykConnectionPoint* peer, int32_t type) {
            ASSERT_TRUE(c.hubIsDestination ? hub->ConnectSrc(peer, type) : hub->ConnectDst(peer, type));
            model.push_back(VykConnectionEntry{peer, type});
        };
        for (int i = 0; i < peerCount; ++i) {
            peers.push_back(std::make_unique<Holder>(i + 1));
            connect(peers.back()->Get(), 2);
        }
        // The first peer is listed first and last, with another type last.
        connect(peers[0]->Get(), 1);
        if (c.hubHasView)
            hub->GetSubPoint(VykCriteria::IsProperty());
        auto listed = [&]() { return c.hubIsDestination ? Sources(*hub) : Destinations(*hub); };
        auto modelled = [&]() {
            Points points;
            for (const VykConnectionEntry& entry : model)
                points.push_back(entry.mPoint);
            return points;
        };
        ASSERT_EQ(listed(), modelled());
        const int removed = c.hubIsDestination ? VykConnectionPoint::kRemovedSource
                                               : VykConnectionPoint::kRemovedDestination;
        // In list order, but for one from the middle that goes second.
        std::vector<int> order;
        for (int i = 0; i < peerCount; ++i)
            order.push_back(i);
        std::swap(order[1], order[peerCount / 2]);
        for (int i : order) {
            VykConnectionPoint* gone = peers[i]->Get();
            // The peer's connections go last first: each at the first entry
            // of its own type.
            std::vector<Seen> expected;
            for (int32_t type : (i == 0 ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{2})) {
                const auto at = std::find(model.begin(), model.end(), VykConnectionEntry{gone, type});
                ASSERT_NE(at, model.end());
                expected.push_back(Seen{hub, removed, static_cast<int>(at - model.begin())});
                model.erase(at);
            }
            log.clear();
            peers[i].reset();
            ASSERT_EQ(listed(), modelled()) << "after peer " << i;
            if (c.hubListens) {
                std::vector<Seen> heard;
                for (const Seen& seen : log) {
                    if (seen.code == removed)
                        heard.push_back(seen);
                }
                EXPECT_EQ(heard, expected) << "after peer " << i;
            }
        }
        EXPECT_EQ(hub->GetSrcCount() + hub->GetDstCount(), 0);
    }
}

// Criteria queries answer what the criteria's view lists, in order, whether
// a short list is walked or a view answers; the short lists keep no view.
TEST_F(ConnectionPointTest, CriteriaQueriesAnswerAsTheViewOfTheCriteria)
{
    const std::vector<int> lengths = {0, 1, 3, 4, 5, 9};
    for (int length : lengths) {
        SCOPED_TRACE(length);
        Holder hub(0);
        std::deque<Holder> peers;
        for (int i = 0; i < length; ++i) {
            peers.emplace_back(i % 3 == 1 ? 0 : 1);
            ASSERT_TRUE(hub->ConnectSrc(peers.back().Get(), i));
            ASSERT_TRUE(hub->ConnectDstAt(0, peers.back().Get(), i));
        }
        const std::vector<VykCriteria> criteria = {VykCriteria::IsProperty(), !VykCriteria::IsProperty()};
        // Every answer, -1 and one past the count included.
        auto answers = [&](const VykCriteria& c, bool sources) {
            Points result;
            const int count = hub->GetMatchingCount(sources, c);
            for (int i = -1; i <= count; ++i)
                result.push_back(hub->GetMatching(sources, c, i));
            return result;
        };
        // Whether more than each limit match, asked first: no view is made.
        auto moreThan = [&](const VykCriteria& c, bool sources) {
            std::vector<bool> result;
            for (int limit = -1; limit <= length; ++limit)
                result.push_back(hub->MatchesMoreThan(sources, c, limit));
            return result;
        };
        std::vector<std::vector<bool>> asked;
        for (const VykCriteria& c : criteria) {
            for (bool sources : {true, false})
                asked.push_back(moreThan(c, sources));
        }
        EXPECT_EQ(hub->GetSubPointCount(), 0);
        std::vector<Points> before;
        for (const VykCriteria& c : criteria) {
            for (bool sources : {true, false})
                before.push_back(answers(c, sources));
        }
        EXPECT_EQ(hub->GetSubPointCount(), length <= 4 ? 0 : 2);
        for (size_t i = 0; i < asked.size(); ++i) {
            const int count = static_cast<int>(before[i].size()) - 2;
            for (int limit = -1; limit <= length; ++limit)
                EXPECT_EQ(asked[i][limit + 1], count > limit) << "limit " << limit;
        }
        size_t at = 0;
        for (const VykCriteria& c : criteria) {
            VykConnectionPoint* view = hub->GetSubPoint(c);
            for (bool sources : {true, false}) {
                Points expected = sources ? Sources(*view) : Destinations(*view);
                expected.insert(expected.begin(), nullptr);
                expected.push_back(nullptr);
                EXPECT_EQ(before[at++], expected);
                // Now that the view exists, it answers.
                EXPECT_EQ(answers(c, sources), expected);
                EXPECT_EQ(moreThan(c, sources), asked[at - 1]);
            }
        }
        EXPECT_EQ(hub->GetMatchingCount(true, VykCriteria()), length);
        EXPECT_EQ(hub->GetMatching(false, VykCriteria(), 0), length > 0 ? peers.back().Get() : nullptr);
    }
}

TEST_F(ConnectionPointTest, EveryOneOfManyViewsFollowsConnectionsAtBothEnds)
{
    // More views on each end than a connection keeps track of without
    // allocating, one of them viewed in turn: each must take and lose exactly
    // the entries its filter accepts, at their place.
    const VykCriteria properties = VykCriteria::IsProperty();
    const VykCriteria roots = !properties;
    const struct
    {
        VykCriteria criteria;
        bool takesProperties;
        bool takesRoots;
    } kViews[] = {
        {properties, true, false},
        {roots, false, true},
        {properties && !roots, true, false},
        {roots || roots, false, true},
        {properties || roots, true, true},
        {properties && properties, true, false},
    };
    Holder hub(0), peer(0);
    std::deque<Holder> others;
    for (int i = 0; i < 3; ++i)
        others.emplace_back(i % 2);
    for (Holder& other : others) {
        ASSERT_TRUE(hub->ConnectSrc(other.Get(), 0));
        ASSERT_TRUE(peer->ConnectDst(other.Get(), 0));
    }
    std::vector<VykConnectionPoint*> hubViews;
    std::vector<VykConnectionPoint*> peerViews;
    for (const auto& view : kViews) {
        hubViews.push_back(hub->GetSubPoint(view.criteria));
        peerViews.push_back(peer->GetSubPoint(view.criteria));
    }
    ASSERT_EQ(hub->GetSubPointCount(), 6);
    VykConnectionPoint* nested = hubViews[4]->GetSubPoint(properties);

    auto filtered = [](const Points& all, bool takesProperties, bool takesRoots) {
        Points kept;
        for (const VykConnectionPoint* point : all) {
            const bool isProperty = point->GetOwner()->GetId() != 0;
            if (isProperty ? takesProperties : takesRoots)
                kept.push_back(point);
        }
        return kept;
    };
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        for (size_t v = 0; v < hubViews.size(); ++v) {
            SCOPED_TRACE(v);
            EXPECT_EQ(Sources(*hubViews[v]),
                      filtered(Sources(*hub.Get()), kViews[v].takesProperties, kViews[v].takesRoots));
            EXPECT_EQ(Destinations(*peerViews[v]),
                      filtered(Destinations(*peer.Get()), kViews[v].takesProperties, kViews[v].takesRoots));
        }
        EXPECT_EQ(Sources(*nested), filtered(Sources(*hub.Get()), true, false));
    };
    check("made");

    // A connection between the two points goes into both ends' views.
    Holder property(1);
    ASSERT_TRUE(VykConnectionPoint::ConnectAt(peer.Get(), 1, hub.Get(), 2, 0));
    ASSERT_TRUE(hub->ConnectSrcAt(0, property.Get(), 0));
    ASSERT_TRUE(peer->ConnectDstAt(3, property.Get(), 0));
    EXPECT_EQ(Sources(*hub.Get()),
              (Points{property.Get(), others[0].Get(), others[1].Get(), peer.Get(), others[2].Get()}));
    check("connected");

    ASSERT_TRUE(hub->DisconnectSrc(others[1].Get()));
    ASSERT_TRUE(VykConnectionPoint::Disconnect(peer.Get(), hub.Get()));
    ASSERT_TRUE(peer->DisconnectDst(property.Get()));
    EXPECT_EQ(Sources(*hub.Get()), (Points{property.Get(), others[0].Get(), others[2].Get()}));
    check("disconnected");
}

// A point's parent, filter and views live in a record made with the first
// of them: points that had them and lost them, or went with them, leave no
// block behind.
TEST_F(ConnectionPointTest, PointsThatHadParentsFiltersOrViewsLeaveNoBlockBehind)
{
    // Made before watching: the queries of criteria are shared and kept, and
    // so is the page the holders stand on.
    const VykCriteria isProperty = VykCriteria::IsProperty();
    Holder{0};
    const struct
    {
        const char* name;
        void (*run)(const VykCriteria& criteria);
    } kCases[] = {
        {"a holder's point given a parent, then none",
         [](const VykCriteria&) {
             VykConnectionPoint parent;
             Holder point(1);
             ASSERT_TRUE(point->SetParent(&parent));
             ASSERT_TRUE(point->SetParent(nullptr));
             EXPECT_EQ(point->GetParent(), nullptr);
         }},
        {"a holder's point given a filter, then none",
         [](const VykCriteria& criteria) {
             Holder point(1);
             point->SetFilter(criteria, 0);
             EXPECT_NE(point->GetFilter(), nullptr);
             point->SetFilter(VykCriteria(), 0);
             EXPECT_EQ(point->GetFilter(), nullptr);
         }},
        {"a holder's point released with its view",
         [](const VykCriteria& criteria) {
             Holder source(0), point(1);
             ASSERT_TRUE(point->ConnectSrc(source.Get(), 6));
             ASSERT_NE(point->GetSubPoint(criteria), nullptr);
             EXPECT_EQ(point->GetSubPointCount(), 1);
         }},
        {"a view made by hand, destroyed under its parent",
         [](const VykCriteria&) {
             VykConnectionPoint parent, source;
             ASSERT_TRUE(parent.ConnectSrc(&source, 6));
             VykConnectionPoint* view = new VykConnectionPoint();
             ASSERT_TRUE(view->SetParent(&parent));
             view->SetFilter(VykCriteria(), VykConnectionPoint::kSubPoint);
             EXPECT_EQ(Sources(*view), (Points{&source}));
             view->Destroy();
             EXPECT_EQ(parent.GetSubPointCount(), 0);
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        VykBlockWatch watch;
        c.run(isProperty);
        EXPECT_EQ(watch.GetLiveCount(), 0u);
    }
}

TEST(ConnectionHolder, GivesTheOwnerOfItsPageWhenAndAfterThePageGetsOne)
{
    VykPropertyPage* page = VykPropertyPage::CreateRoot();
    VykPropertyPage* other = VykPropertyPage::CreateRoot();
    // Made before the page has an owner and held by the page; made for the
    // other page and held by both; made after the owner is set.
    VykConnectionHolder* early = VykConnectionHolder::Create(page, page->GetNextFreeId());
    ASSERT_EQ(page->AddProperty(-1, nullptr, nullptr, early, false), 0);
    VykConnectionHolder* foreign = VykConnectionHolder::Create(other, other->GetNextFreeId());
    ASSERT_EQ(other->AddProperty(-1, nullptr, nullptr, foreign, false), 0);
    ASSERT_GE(page->AddProperty(0, nullptr, nullptr, foreign, false), 0);
    char owners[2];
    VykObject* owner = reinterpret_cast<VykObject*>(&owners[0]);
    VykObject* otherOwner = reinterpret_cast<VykObject*>(&owners[1]);
    EXPECT_EQ(early->GetObject(), nullptr);
    page->SetOwner(owner);
    other->SetOwner(otherOwner);
    VykConnectionHolder* late = VykConnectionHolder::Create(page, page->GetNextFreeId());
    for (VykConnectionHolder* holder : {early, foreign, late}) {
        EXPECT_EQ(holder->GetObject(), holder->GetPage()->GetOwner());
        EXPECT_EQ(holder->GetPoint()->GetOwner(), holder);
    }
    VykConnectionPoint alone;
    EXPECT_EQ(alone.GetOwner(), nullptr);
    EXPECT_EQ(early->GetObject(), owner);
    EXPECT_EQ(foreign->GetObject(), otherOwner);
    page->SetOwner(nullptr);
    EXPECT_EQ(early->GetObject(), nullptr);
    EXPECT_EQ(foreign->GetObject(), otherOwner);

    // What a walk reads of a holder and its point lies within two lines'
    // length, where the prefetches of the walks look for it.
    EXPECT_EQ(reinterpret_cast<char*>(late->GetPoint()) - reinterpret_cast<char*>(late),
              static_cast<ptrdiff_t>(VykConnectionHolder::kPointOffset));
    EXPECT_LE(VykConnectionHolder::kPointOffset + VykConnectionPoint::kWalkedBytes, 128u);

    for (VykConnectionHolder* holder : {early, foreign, late})
        holder->Release(false);
    VykPropertyPage::Destroy(page);
    VykPropertyPage::Destroy(other);
}

TEST_F(ConnectionPointTest, AMatchingIndexOutsideTheMatchesFindsNone)
{
    // Short lists are walked, long ones answered by a view: any int outside
    // the matches, the extremes too, gives none on either way.
    for (const int sources : {2, 12}) {
        SCOPED_TRACE(sources);
        std::deque<Holder> holders;
        Holder d(0);
        for (int i = 0; i < sources; ++i) {
            holders.emplace_back(i % 2);
            ASSERT_TRUE(d->ConnectSrc(holders.back().Get(), 6));
        }
        const VykCriteria properties = VykCriteria::IsProperty();
        const int matching = d->GetMatchingCount(true, properties);
        ASSERT_EQ(matching, sources / 2);
        EXPECT_EQ(d->GetMatching(true, properties, 0), holders[1].Get());
        EXPECT_EQ(d->GetMatching(true, properties, matching - 1), holders[static_cast<size_t>(sources) - 1].Get());
        for (const int index : {INT_MIN, INT_MIN + 1, -2, -1, matching, INT_MAX - 1, INT_MAX}) {
            SCOPED_TRACE(index);
            EXPECT_EQ(d->GetMatching(true, properties, index), nullptr);
            EXPECT_EQ(d->GetMatching(false, properties, index), nullptr);
        }
        d->DisconnectAllSrc();
    }
}

// A holder's point that goes away, whether its holder is released or it is
// disconnected whole (DisconnectAll), leaves every peer and every peer's view
// exactly what one disconnection at a time leaves: short and long lists,
// with and without views at either end, peers listed twice with two types,
// and a peer whose notices reach a recording parent, which still hears the
// removal of its entry.
TEST_F(ConnectionPointTest, APointGoingWithItsViewsLeavesItsPeersAsSingleDisconnectionsWould)
{
    struct Case {
        const char* name;
        int peers;
        bool hubViews;
        bool peerViews;
        int heard; // the peer heard by its parent, -1 for none
        bool release; // else DisconnectAll
    };
    const Case cases[] = {
        {"short lists, views at the hub", 5, true, false, -1, true},
        {"short lists, views at both ends", 5, true, true, -1, false},
        {"long lists, no views", 40, false, false, -1, true},
        {"long lists, views at both ends", 40, true, true, -1, false},
        {"long lists, a peer heard by its parent", 40, true, false, 1, true},
        {"short lists, a peer heard by its parent", 5, true, true, 1, false},
        // The peers met before the heard one, last first, go quietly.
        {"long lists, the last peer heard by its parent", 40, true, true, 39, false},
        {"long lists, no views, a middle peer heard by its parent", 40, false, false, 21, true},
    };
    const VykCriteria properties = VykCriteria::IsProperty();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Seen> log;
        RecordingPoint listener(&log);
        std::deque<Holder> peers;
        Holder survivor(1);
        for (int i = 0; i < c.peers; ++i) {
            peers.emplace_back(i % 3 == 0 ? 0 : 1);
            // Each peer keeps a connection of its own before and after the hub's.
            ASSERT_TRUE(survivor->ConnectSrc(peers.back().Get(), 1));
        }
        if (c.heard >= 0) {
            ASSERT_TRUE(peers[c.heard]->SetParent(&listener));
        }
        VykConnectionHolder* hub = VykConnectionHolder::Create(vyk_connection_point_test::OwnerlessPage(), 0);
        VykConnectionPoint* h = hub->GetPoint();
        for (int i = 0; i < c.peers; ++i) {
            ASSERT_TRUE(h->ConnectSrc(peers[i].Get(), i));
            ASSERT_TRUE(h->ConnectDst(peers[i].Get(), i));
            if (i % 4 == 0) {
                // Types stay below the one-sided bit.
                ASSERT_TRUE(h->ConnectSrc(peers[i].Get(), 50 + i));
                ASSERT_TRUE(h->ConnectDst(peers[i].Get(), 50 + i));
            }
            ASSERT_TRUE(survivor->ConnectDst(peers[i].Get(), 2));
        }
        if (c.hubViews) {
            h->GetSubPoint(properties);
            h->GetSubPoint(!properties);
        }
        std::vector<VykConnectionPoint*> peerViews;
        if (c.peerViews) {
            for (Holder& peer : peers)
                peerViews.push_back(peer->GetSubPoint(properties));
        }
        log.clear();
        if (c.release) {
            hub->Release(false);
        } else {
            h->DisconnectAll();
            EXPECT_EQ(h->GetSrcCount(), 0);
            EXPECT_EQ(h->GetDstCount(), 0);
            EXPECT_EQ(h->GetSubPointCount(), 0);
        }
        for (size_t i = 0; i < peers.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Sources(*peers[i].Get()), Points{survivor.Get()});
            EXPECT_EQ(Destinations(*peers[i].Get()), Points{survivor.Get()});
            if (c.peerViews) {
                // The survivor stands for a property: the views keep it.
                EXPECT_EQ(Sources(*peerViews[i]), Points{survivor.Get()});
                EXPECT_EQ(Destinations(*peerViews[i]), Points{survivor.Get()});
            }
        }
        EXPECT_EQ(survivor->GetSrcCount(), c.peers);
        EXPECT_EQ(survivor->GetDstCount(), c.peers);
        if (c.heard >= 0) {
            // Its entry as the hub's destination went, then as its source,
            // each told before and after.
            const VykConnectionPoint* peer = peers[c.heard].Get();
            const std::vector<Seen> heard = {
                {peer, VykConnectionPoint::kBeforeRemoveDestination, 1},
                {peer, VykConnectionPoint::kRemovedDestination, 1},
                {peer, VykConnectionPoint::kBeforeRemoveSource, 0},
                {peer, VykConnectionPoint::kRemovedSource, 0},
            };
            std::vector<Seen> events;
            for (const Seen& seen : log) {
                if (seen.code >= 0)
                    events.push_back(seen);
            }
            EXPECT_EQ(events, heard);
            peers[c.heard]->SetParent(nullptr);
        } else {
            EXPECT_TRUE(log.empty());
        }
        if (!c.release)
            hub->Release(false);
    }
}
