// A drawing's entities that make no geometry (lines, arcs, text, ...) are
// named in one notice with their counts, so that a drawing read as an empty
// scene says why.
#include "tests/formats/dxf/VykDxfTestSupport.h"
#include "vyksdk/formats/dxf/VykDxfPassedOver.h"

namespace vyk_dxf_passed_over_test {

using namespace vyk_dxf_test;

// The notices of the run that begin with prefix, each as often as posted.
std::vector<std::string> PostedNotices(VykManager* manager, const std::string& prefix)
{
    // The loop condition tests log as well as the count, so a manager without a log gives an empty
    // list. A detail is asked for only when the posting filled in an entry and gave an index that
    // is not negative; other postings are skipped.
    std::vector<std::string> found;
    VykIssueLog* log = manager->GetUserNotification();
    for (int i = 0; log && i < log->GetPostingCount(); ++i) {
        VykIssueEntry* entry = nullptr;
        const int detail = log->GetPosting(i, entry);
        const VykString* text = entry && detail >= 0 ? entry->GetDetail(detail) : nullptr;
        // rfind with start 0 can match only at the first character, so this tests for a prefix and
        // not for the text anywhere in the notice.
        if (text && std::string(text->Buffer()).rfind(prefix, 0) == 0)
            found.emplace_back(text->Buffer());
    }
    return found;
}

TEST_F(VykDxfTest, APlanOfFlatEntitiesNamesWhatItPassedOverInEveryDerivation)
{
    // One element means the notice is posted exactly once per import, and Reset must leave none
    // behind from the derivation before. The kinds stand by falling count.
    const std::vector<std::string> expected = {"Passed over 5 LINE, 2 TEXT, 1 ARC, 1 CIRCLE, 1 LWPOLYLINE entities"};
    for (int derivation : {0, 1, 2}) {
        Reset();
        SetDerivation(derivation);
        ASSERT_TRUE(Import(kDxfData + "plan2d.dxf")) << mStatus.GetErrorString();
        EXPECT_EQ(PostedNotices(mManager, "Passed over"), expected) << "derivation " << derivation;
        VykNode* root = mScene->GetRootNode();
        for (int i = 0; i < root->GetChildCount(true); ++i)
            EXPECT_EQ(root->GetChild(i)->GetMesh(), nullptr) << "derivation " << derivation;
    }
}

TEST_F(VykDxfTest, ADrawingOfFacesOnlyPostsNoPassedOverNotice)
{
    // The fourth corner repeats the third, which makes the face a triangle on layer "0".
    const Pairs face = {{0, "3DFACE"}, {8, "0"},  {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"},
                        {31, "0"},     {12, "0"}, {22, "1"}, {32, "0"}, {13, "0"}, {23, "1"}, {33, "0"}};
    ASSERT_TRUE(ImportText(EntitiesDrawing(face)));
    EXPECT_TRUE(PostedNotices(mManager, "Passed over").empty());
    EXPECT_NE(MeshOf("0"), nullptr);
}

TEST(VykDxfPassedOverTest, CountsKindsButNotMarkersAndBoundsWhatAFileCanName)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> kinds;
        std::string notice;
    };
    // More kinds than the notice may name: kMaxKinds + 5 different ones, with K0 counted a second
    // time.
    std::vector<std::string> many;
    for (size_t i = 0; i < VykDxfPassedOver::kMaxKinds + 5; ++i)
        many.push_back("K" + std::to_string(i));
    many.push_back("K0");
    std::string manyNotice = "Passed over 2 K0";
    // The notice names kMaxKinds - 1 kinds, K0 to K(kMaxKinds - 2), and sums up the rest. Of
    // kMaxKinds + 5 kinds that leaves 6, each counted once, hence "6 other". Kinds with equal
    // counts are expected in the order they were counted.
    for (size_t i = 1; i + 1 < VykDxfPassedOver::kMaxKinds; ++i)
        manyNotice += ", 1 K" + std::to_string(i);
    manyNotice += ", 6 other entities";
    const Case cases[] = {
        {"markers", {"VERTEX", "SEQEND", "ATTRIB", "ENDSEC", "ENDBLK", "EOF", ""}, ""},
        {"most first", {"ARC", "LINE", "TEXT", "LINE"}, "Passed over 2 LINE, 1 ARC, 1 TEXT entities"},
        {"long name", {std::string(100, 'X')}, "Passed over 1 " + std::string(VykDxfPassedOver::kMaxNameLength, 'X') + " entities"},
        {"many kinds", many, manyNotice},
    };
    for (const Case& c : cases) {
        VykDxfPassedOver passed;
        for (const std::string& kind : c.kinds)
            passed.Count(kind);
        // Markers and the empty kind must not count at all, so a list of only those leaves the
        // object empty and its notice is not asked for.
        EXPECT_EQ(passed.IsEmpty(), c.notice.empty()) << c.label;
        if (!c.notice.empty()) {
            EXPECT_EQ(passed.Notice(), c.notice) << c.label;
        }
    }
}

} // namespace vyk_dxf_passed_over_test
