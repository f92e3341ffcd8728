// Sources appended to a point with views: the short way (owned views with
// built-in criteria only, few of them) and every way around it must leave
// each view listing what a view made afresh over the same sources lists.
#include "vyksdk/kernel/VykConnectionPoint.h"

#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace vyk_leaf_view_path_test {

using Point = VykConnectionPoint;
// A list as (point, connection type) pairs, in order.
using Entries = std::vector<std::pair<const Point*, int32_t>>;

struct ReleaseHolder {
    void operator()(VykConnectionHolder* holder) const { holder->Release(false); }
};
using HeldPoint = std::unique_ptr<VykConnectionHolder, ReleaseHolder>;

// A view of the caller's own kind: it may refuse the entries offered to it,
// and logs the notices that reach it as (code, index).
class ListeningView final : public Point
{
public:
    bool OnEvent(int32_t code, Point* point, int index, Point* counterpart, int32_t type,
                 Point* replacement) override
    {
        mSeen.emplace_back(code, index);
        if (code == kRequestSource && mRefusing)
            return false;
        return Point::OnEvent(code, point, index, counterpart, type, replacement);
    }

    std::vector<std::pair<int32_t, int>> mSeen;
    bool mRefusing = false;
};

// Accepts the properties that are not object roots, as the built-in
// property criteria do, but through a test of the caller's.
class PropertiesByIdQuery final : public VykQuery
{
public:
    using VykQuery::IsEqual;
    bool IsValid(const VykPropertyHandle& property) const override { return property.GetId() != 0; }
    bool IsEqual(const VykQuery* other) const override { return other == this; }
};

// A view to make on the hub: its criteria, the view (by index in the same
// list) it is a view of, or -1 for the hub itself, and whether it takes
// sources.
struct ViewPlan {
    VykCriteria criteria;
    int of = -1;
    bool takesSources = true;
};

// The appends tried: every form of connecting that appends at both ends.
using Append = bool (*)(Point* src, Point* hub, int32_t type);
const Append kAppends[] = {
    [](Point* src, Point* hub, int32_t type) { return hub->ConnectSrc(src, type); },
    [](Point* src, Point* hub, int32_t type) { return Point::Connect(src, nullptr, hub, nullptr, type); },
    [](Point* src, Point* hub, int32_t type) { return src->ConnectDst(hub, type); },
    [](Point* src, Point* hub, int32_t type) { return Point::ConnectAt(src, -1, hub, -1, type); },
};

} // namespace vyk_leaf_view_path_test

class LeafViewPathTest : public ::testing::Test
{
protected:
    using Point = vyk_leaf_view_path_test::Point;
    using Entries = vyk_leaf_view_path_test::Entries;
    using HeldPoint = vyk_leaf_view_path_test::HeldPoint;
    using ViewPlan = vyk_leaf_view_path_test::ViewPlan;
    using ListeningView = vyk_leaf_view_path_test::ListeningView;

    static Entries SourceEntries(const Point& point)
    {
        Entries entries;
        for (int i = 0; i < point.GetSrcCount(); ++i)
            entries.emplace_back(point.GetSrc(i), point.GetSrcType(i));
        return entries;
    }
    static Entries DestinationEntries(const Point& point)
    {
        Entries entries;
        for (int i = 0; i < point.GetDstCount(); ++i)
            entries.emplace_back(point.GetDst(i), point.GetDstType(i));
        return entries;
    }

    void SetUp() override { mPage = VykPropertyPage::CreateRoot(); }
    void TearDown() override
    {
        mHeld.clear();
        VykPropertyPage::Destroy(mPage);
        VykQueryCache::Destroy();
    }

    // A new point of a property (id 1) or of an object root (id 0).
    HeldPoint Make(int id) { return HeldPoint(VykConnectionHolder::Create(mPage, id)); }
    Point* Held(int id)
    {
        mHeld.push_back(Make(id));
        return mHeld.back()->GetPoint();
    }

    // Criteria with built-in queries only, all different.
    static std::vector<VykCriteria> BuiltInCriteria()
    {
        const VykCriteria p = VykCriteria::IsProperty();
        const VykCriteria r = !p;
        return {p,      r,      p && p, r || r,      p || r,       p && r,
                r && p, r || p, !(p && r), !(p || r), p && (p || r), r && (r || p)};
    }

    // Point's view for plans[k] (made when make is set, with its flags).
    static Point* ViewOf(Point* point, const std::vector<ViewPlan>& plans, size_t k, bool make)
    {
        const ViewPlan& plan = plans[k];
        Point* parent = plan.of < 0 ? point : ViewOf(point, plans, size_t(plan.of), false);
        if (!make)
            return parent->FindSubPoint(plan.criteria);
        Point* view = parent->GetSubPoint(plan.criteria);
        if (!plan.takesSources) {
            view->SetFlags(view->GetFlags() & ~Point::kAcceptsSources);
            parent->FillSubPoint(view);
        }
        return view;
    }

    // Each of hub's views against the view a fresh point, given hub's
    // sources in the same order, makes when first asked; the criteria
    // queries of the hub against the fresh point's.
    void ExpectViewsAsFresh(Point* hub, const std::vector<ViewPlan>& plans)
    {
        HeldPoint fresh = Make(0);
        for (int i = 0; i < hub->GetSrcCount(); ++i)
            ASSERT_TRUE(fresh->GetPoint()->ConnectSrc(hub->GetSrc(i), hub->GetSrcType(i)));
        for (size_t k = 0; k < plans.size(); ++k) {
            SCOPED_TRACE(k);
            const Point* mine = ViewOf(hub, plans, k, false);
            ASSERT_NE(mine, nullptr);
            const Point* theirs = ViewOf(fresh->GetPoint(), plans, k, true);
            EXPECT_EQ(SourceEntries(*mine), SourceEntries(*theirs));
            // Searches too (an indexed list answers them from its index).
            for (int i = 0; i < theirs->GetSrcCount(); ++i)
                EXPECT_EQ(mine->FindSrc(theirs->GetSrc(i)), theirs->FindSrc(theirs->GetSrc(i))) << i;
            if (plans[k].of < 0 && plans[k].takesSources) {
                const int count = hub->GetMatchingCount(true, plans[k].criteria);
                ASSERT_EQ(count, fresh->GetPoint()->GetMatchingCount(true, plans[k].criteria));
                for (int i = 0; i < count; ++i)
                    EXPECT_EQ(hub->GetMatching(true, plans[k].criteria, i),
                              fresh->GetPoint()->GetMatching(true, plans[k].criteria, i));
            }
        }
    }

    VykPropertyPage* mPage = nullptr;
    std::deque<HeldPoint> mHeld;
    // A parent a hub may be given; it outlives the points.
    ListeningView mAbove;
};

TEST_F(LeafViewPathTest, AppendedSourcesReachEveryViewAsAFreshViewListsThem)
{
    // The hub's views are made after its first sources, then sources of
    // both kinds are appended by every form; the short way serves up to
    // eight owned views with built-in criteria on a plain hub, every other
    // case goes the general way.
    enum class Hub { kPlain, kOneSided, kBelowAParent };
    struct Case {
        const char* name;
        std::vector<ViewPlan> views;
        Hub hub;
        // Sources before the views are made; from 32 on, the lists are
        // searched before the appends, which indexes them.
        int earlier = 3;
    };
    const std::vector<VykCriteria> builtIn = BuiltInCriteria();
    auto first = [&](size_t n) {
        std::vector<ViewPlan> views;
        for (size_t i = 0; i < n; ++i)
            views.push_back({builtIn[i]});
        return views;
    };
    const VykCriteria p = builtIn[0];
    const VykCriteria r = builtIn[1];
    const VykCriteria callers(new vyk_leaf_view_path_test::PropertiesByIdQuery);
    const Case cases[] = {
        {"one view", first(1), Hub::kPlain},
        {"eight views", first(8), Hub::kPlain},
        {"nine views", first(9), Hub::kPlain},
        {"twelve views", first(12), Hub::kPlain},
        {"a caller's query among built-in ones", {{p}, {callers}, {r}}, Hub::kPlain},
        {"a view that takes no sources", {{p}, {p || r, -1, false}, {r}}, Hub::kPlain},
        {"a view of a view", {{p || r}, {p, 0}, {r}}, Hub::kPlain},
        {"a one-sided hub", first(3), Hub::kOneSided},
        {"a hub below a parent", first(3), Hub::kBelowAParent},
        {"long searched lists", first(3), Hub::kPlain, 40},
        {"long searched lists, nine views", first(9), Hub::kPlain, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point* hub = Held(0);
        if (c.hub == Hub::kOneSided) {
            hub->SetFlags(hub->GetFlags() | Point::kOneSided);
        } else if (c.hub == Hub::kBelowAParent) {
            ASSERT_TRUE(hub->SetParent(&mAbove));
        }
        const int32_t oneSided = c.hub == Hub::kOneSided ? Point::kOneSidedType : 0;
        for (int i = 0; i < c.earlier; ++i)
            ASSERT_TRUE(hub->ConnectSrc(Held((i + 1) % 2), 5));
        for (size_t k = 0; k < c.views.size(); ++k) {
            const Point* view = ViewOf(hub, c.views, k, true);
            if (c.earlier >= 32)
                view->FindSrc(hub);
        }
        if (c.earlier >= 32)
            hub->FindSrc(hub);
        int ownViews = 0;
        for (const ViewPlan& view : c.views)
            ownViews += view.of < 0;
        ASSERT_EQ(hub->GetSubPointCount(), ownViews);

        Entries expected = SourceEntries(*hub);
        Point* again = nullptr;
        for (int step = 0; step < 10; ++step) {
            SCOPED_TRACE(step);
            // The last step appends a source listed already.
            Point* src = step == 9 ? again : Held(step % 2);
            again = step == 2 ? src : again;
            const int32_t type = 6 + step;
            ASSERT_TRUE(vyk_leaf_view_path_test::kAppends[step % 4](src, hub, type));
            expected.emplace_back(src, type | oneSided);
            EXPECT_EQ(SourceEntries(*hub), expected);
            const Entries atSource = DestinationEntries(*src);
            if (oneSided)
                EXPECT_TRUE(atSource.empty());
            else
                EXPECT_EQ(atSource.back(), std::make_pair(static_cast<const Point*>(hub), type));
            ExpectViewsAsFresh(hub, c.views);
        }
        // Removals after the appends find the entries where the views hold them.
        ASSERT_TRUE(hub->DisconnectSrc(again));
        ASSERT_TRUE(hub->DisconnectSrc(again));
        ASSERT_TRUE(hub->DisconnectSrcAt(hub->GetSrcCount() - 2));
        ExpectViewsAsFresh(hub, c.views);
        hub->SetParent(nullptr);
    }
}

TEST_F(LeafViewPathTest, AListeningViewBesideOwnedViewsIsAskedAndToldWhileTheOwnedOnesFollow)
{
    // A view of the caller's (not owned by the hub, with notices of its
    // own) takes the general way for every append while it is there; it
    // may refuse an entry, which the hub and the owned views still take.
    const VykCriteria p = VykCriteria::IsProperty();
    const VykCriteria r = !p;
    const std::vector<ViewPlan> owned = {{p}, {r}, {p || r}};
    Point* hub = Held(0);
    for (int id : {1, 0})
        ASSERT_TRUE(hub->ConnectSrc(Held(id), 5));
    for (size_t k = 0; k < owned.size(); ++k)
        ViewOf(hub, owned, k, true);
    ListeningView listening;
    ASSERT_TRUE(listening.SetParent(hub));
    // Criteria of its own, so that the hub's criteria queries are answered
    // by the owned views.
    listening.SetFilter(p && p, Point::kSubPoint);
    ASSERT_EQ(hub->GetSubPointCount(), 4);
    ASSERT_EQ(hub->FindSubPoint(p && p), &listening);
    ASSERT_EQ(SourceEntries(listening), SourceEntries(*hub->FindSubPoint(p)));

    using Seen = std::vector<std::pair<int32_t, int>>;
    const struct
    {
        int id;
        bool refusing;
        Seen seen;
        bool listed;
    } kSteps[] = {
        {1, false, {{Point::kRequestSource, -1}, {Point::kBeforeAddSource, -1}, {Point::kAddedSource, 1}}, true},
        {0, false, {}, false}, // its filter refuses a root: not even asked
        {1, true, {{Point::kRequestSource, -1}}, false},
        {1, false, {{Point::kRequestSource, -1}, {Point::kBeforeAddSource, -1}, {Point::kAddedSource, 2}}, true},
    };
    Entries listed = SourceEntries(listening);
    int32_t type = 6;
    for (const auto& step : kSteps) {
        SCOPED_TRACE(type);
        listening.mSeen.clear();
        listening.mRefusing = step.refusing;
        Point* src = Held(step.id);
        ASSERT_TRUE(hub->ConnectSrc(src, type));
        EXPECT_EQ(hub->GetSrc(hub->GetSrcCount() - 1), src);
        EXPECT_EQ(listening.mSeen, step.seen);
        if (step.listed)
            listed.emplace_back(src, type);
        EXPECT_EQ(SourceEntries(listening), listed);
        ExpectViewsAsFresh(hub, owned);
        ++type;
    }

    // Gone from the hub, it takes nothing more; the owned views go on.
    ASSERT_TRUE(listening.SetParent(nullptr));
    listening.mSeen.clear();
    ASSERT_TRUE(hub->ConnectSrc(Held(1), type));
    EXPECT_TRUE(listening.mSeen.empty());
    EXPECT_EQ(hub->GetSubPointCount(), 3);
    ExpectViewsAsFresh(hub, owned);
}

TEST_F(LeafViewPathTest, RefusedAppendsLeaveTheHubItsViewsAndTheSourceAsTheyWere)
{
    // A hub with owned views of built-in criteria, whose appends would go
    // the short way but for a refusal at either end.
    struct Case {
        const char* name;
        void (*refuse)(Point* hub, Point* src, ListeningView* above);
        void (*allow)(Point* hub, Point* src, ListeningView* above);
    };
    const Case cases[] = {
        {"the hub takes no sources",
         [](Point* hub, Point*, ListeningView*) { hub->SetFlags(hub->GetFlags() & ~Point::kAcceptsSources); },
         [](Point* hub, Point*, ListeningView*) { hub->SetFlags(hub->GetFlags() | Point::kAcceptsSources); }},
        {"the hub's filter refuses the source",
         [](Point* hub, Point*, ListeningView*) { hub->SetFilter(VykCriteria::IsProperty(), 0); },
         [](Point* hub, Point*, ListeningView*) { hub->SetFilter(VykCriteria(), 0); }},
        {"the hub's parent refuses",
         [](Point* hub, Point*, ListeningView* above) {
             ASSERT_TRUE(hub->SetParent(above));
             above->mRefusing = true;
         },
         [](Point* hub, Point*, ListeningView* above) {
             above->mRefusing = false;
             ASSERT_TRUE(hub->SetParent(nullptr));
         }},
        {"the source takes no destinations",
         [](Point*, Point* src, ListeningView*) { src->SetFlags(src->GetFlags() & ~Point::kAcceptsDestinations); },
         [](Point*, Point* src, ListeningView*) { src->SetFlags(src->GetFlags() | Point::kAcceptsDestinations); }},
    };
    const VykCriteria p = VykCriteria::IsProperty();
    const VykCriteria r = !p;
    const std::vector<ViewPlan> views = {{p}, {r}, {p || r}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point* hub = Held(0);
        for (int id : {1, 0, 1})
            ASSERT_TRUE(hub->ConnectSrc(Held(id), 5));
        for (size_t k = 0; k < views.size(); ++k)
            ViewOf(hub, views, k, true);
        // A root, so that the hub's property filter refuses it.
        Point* src = Held(0);
        c.refuse(hub, src, &mAbove);
        const Entries hubBefore = SourceEntries(*hub);
        std::vector<Entries> viewsBefore;
        for (size_t k = 0; k < views.size(); ++k)
            viewsBefore.push_back(SourceEntries(*ViewOf(hub, views, k, false)));
        for (auto append : vyk_leaf_view_path_test::kAppends) {
            EXPECT_FALSE(append(src, hub, 6));
            EXPECT_EQ(SourceEntries(*hub), hubBefore);
            for (size_t k = 0; k < views.size(); ++k)
                EXPECT_EQ(SourceEntries(*ViewOf(hub, views, k, false)), viewsBefore[k]);
            EXPECT_EQ(src->GetDstCount(), 0);
        }
        // Allowed again, the same append reaches the hub and its views.
        c.allow(hub, src, &mAbove);
        ASSERT_TRUE(hub->ConnectSrc(src, 7));
        EXPECT_EQ(hub->GetSrc(hub->GetSrcCount() - 1), src);
        EXPECT_EQ(DestinationEntries(*src), (Entries{{hub, 7}}));
        ExpectViewsAsFresh(hub, views);
    }
}
