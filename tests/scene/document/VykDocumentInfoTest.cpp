/*
 * Checks the document information object: its property tree, its empty state, clearing,
 * redefining, copying, destruction and the events sent on the way, and finally the lighting flag
 * of an environment. The fixture makes one manager and one information for each test. Values are
 * reached both through members and through paths whose steps are parted by a bar, and the two have
 * to agree. The thumbnail is a connected object and not a stored value, so clearing, copying and
 * destroying treat it differently from the texts and are checked for it separately.
 */
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykEnvironment.h"
#include "vyksdk/kernel/VykDateTime.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

namespace vyk_document_info_test {

class VykDocumentInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mInfo = VykDocumentInfo::Create(mManager, "info");
    }
    // Only the manager is destroyed here, so a test is free to destroy mInfo itself. Other objects
    // the tests create with the manager are mostly left to it as well.
    void TearDown() override { mManager->Destroy(); }

    VykString Text(const char* path) const { return mInfo->FindPropertyHierarchical(path).GetString(); }

    // Gives a value to the ten text properties, both dates and the six plain string members, but
    // sets no thumbnail. It has to return void for ASSERT_TRUE to compile, and a failed assertion
    // leaves only this helper, not the calling test.
    void FillEverything()
    {
        for (const char* path : kTextPaths)
            ASSERT_TRUE(mInfo->FindPropertyHierarchical(path).Set("filled"));
        // Has to differ from a default VykDateTime, which is what an emptied date compares equal
        // to.
        const VykDateTime date(3, 4, 2021, 5, 6, 7);
        ASSERT_TRUE(mInfo->Original_DateTime_GMT.Set(date));
        ASSERT_TRUE(mInfo->LastSaved_DateTime_GMT.Set(date));
        // The list holds addresses, so the loop writes to the members themselves and not to
        // copies.
        for (VykString* text : {&mInfo->mTitle, &mInfo->mSubject, &mInfo->mAuthor, &mInfo->mKeywords,
                                &mInfo->mRevision, &mInfo->mComment})
            *text = "filled";
    }

    // The text properties that the fill, clear, redefine and copy tests walk through. A new text
    // property is covered by those tests only once its path stands here. Dates, compounds and the
    // thumbnail are not texts and are checked on their own.
    static constexpr const char* kTextPaths[] = {
        "DocumentUrl",
        "SrcDocumentUrl",
        "Original|ApplicationVendor",
        "Original|ApplicationName",
        "Original|ApplicationVersion",
        "Original|FileName",
        "LastSaved|ApplicationVendor",
        "LastSaved|ApplicationName",
        "LastSaved|ApplicationVersion",
        "DocumentEmbeddedUrl",
    };

    VykManager* mManager = nullptr;
    VykDocumentInfo* mInfo = nullptr;
};

TEST_F(VykDocumentInfoTest, DefinesItsPropertiesWithTheirDataTypes)
{
    // Url and KString properties both read as text, so only the name of the data type tells them
    // apart.
    const struct {
        const char* path;
        const char* dataType;
    } cases[] = {
        {"DocumentUrl", "Url"},
        {"SrcDocumentUrl", "Url"},
        {"Original", "Compound"},
        {"Original|ApplicationVendor", "KString"},
        {"Original|ApplicationName", "KString"},
        {"Original|ApplicationVersion", "KString"},
        {"Original|DateTime_GMT", "DateTime"},
        {"Original|FileName", "KString"},
        {"LastSaved", "Compound"},
        {"LastSaved|ApplicationVendor", "KString"},
        {"LastSaved|ApplicationName", "KString"},
        {"LastSaved|ApplicationVersion", "KString"},
        {"LastSaved|DateTime_GMT", "DateTime"},
        {"DocumentEmbeddedUrl", "Url"},
        {"SceneThumbnail", "object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const VykProperty property = mInfo->FindPropertyHierarchical(c.path);
        // Stops the test here when a path is missing, before the data type of an invalid property
        // is asked for.
        ASSERT_TRUE(property.IsValid());
        EXPECT_STREQ(property.GetPropertyDataType().GetName(), c.dataType);
    }
    // Only Original has a file name; the two compounds are otherwise built alike.
    EXPECT_FALSE(mInfo->FindPropertyHierarchical("LastSaved|FileName").IsValid());
    EXPECT_TRUE(mInfo->FindProperty("SceneThumbnail").GetFlag(eVykPropertyNotSavable));
    EXPECT_FALSE(mInfo->FindProperty("DocumentUrl").GetFlag(eVykPropertyNotSavable));
}

TEST_F(VykDocumentInfoTest, ANewInformationIsEmpty)
{
    for (const char* path : kTextPaths)
        EXPECT_STREQ(Text(path), "") << path;
    // A date that was never set reads as a default-constructed VykDateTime.
    EXPECT_EQ(mInfo->Original_DateTime_GMT.GetDateTime(), VykDateTime());
    EXPECT_EQ(mInfo->LastSaved_DateTime_GMT.GetDateTime(), VykDateTime());
    for (const VykString* text : {&mInfo->mTitle, &mInfo->mSubject, &mInfo->mAuthor, &mInfo->mKeywords,
                                  &mInfo->mRevision, &mInfo->mComment})
        EXPECT_TRUE(text->IsEmpty());
    EXPECT_EQ(mInfo->GetSceneThumbnail(), nullptr);
}

// Everything is filled first, so an empty value afterwards is the work of Clear and not a leftover
// of the initial state.
TEST_F(VykDocumentInfoTest, ClearEmptiesEverythingButTheTwoDocumentLocations)
{
    FillEverything();
    VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "thumbnail");
    mInfo->SetSceneThumbnail(thumbnail);

    mInfo->Clear();

    for (const char* path : kTextPaths) {
        // Wrapped in VykString to compare the characters. Comparing the two char pointers would
        // only compare addresses.
        const bool kept = VykString(path) == "DocumentUrl" || VykString(path) == "SrcDocumentUrl";
        EXPECT_STREQ(Text(path), kept ? "filled" : "") << path;
    }
    EXPECT_EQ(mInfo->Original_DateTime_GMT.GetDateTime(), VykDateTime());
    EXPECT_EQ(mInfo->LastSaved_DateTime_GMT.GetDateTime(), VykDateTime());
    EXPECT_TRUE(mInfo->mTitle.IsEmpty());
    EXPECT_TRUE(mInfo->mComment.IsEmpty());
    EXPECT_EQ(mInfo->GetSceneThumbnail(), nullptr);
    // The getter also returns null for a source that is not a thumbnail, so the count is needed to
    // show that the connection itself is gone.
    EXPECT_EQ(mInfo->FindProperty("SceneThumbnail").GetSrcObjectCount(), 0);
}

TEST_F(VykDocumentInfoTest, DefiningAgainReusesThePropertiesAndOnlyForcingResetsThem)
{
    // Follows the sibling chain from the first child, so it counts direct children only.
    const auto childCount = [](const VykProperty& compound) {
        int count = 0;
        for (VykProperty child = compound.GetChild(); child.IsValid(); child = child.GetSibling())
            ++count;
        return count;
    };
    FillEverything();
    VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "thumbnail");
    mInfo->SetSceneThumbnail(thumbnail);

    // Both cases run on the same information, and the unforced one must come first, because
    // forcing wipes the values and the thumbnail that it expects to find.
    const struct {
        bool forceSet;
        const char* text; // what every text property holds afterwards
        bool keepsThumbnail;
    } cases[] = {{false, "filled", true}, {true, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.forceSet ? "forced" : "not forced");
        mInfo->DefineProperties(c.forceSet);
        // Vendor, name, version, date and file name make 5, and LastSaved without the file name
        // has 4. Properties added a second time would raise these counts.
        EXPECT_EQ(childCount(mInfo->Original), 5);
        EXPECT_EQ(childCount(mInfo->LastSaved), 4);
        for (const char* path : kTextPaths)
            EXPECT_STREQ(Text(path), c.text) << path;
        // Forcing drops the thumbnail connection too, and it empties the two document locations
        // that Clear leaves alone.
        EXPECT_EQ(mInfo->GetSceneThumbnail(), c.keepsThumbnail ? thumbnail : nullptr);
    }
}

TEST_F(VykDocumentInfoTest, TheSceneThumbnailIsTheOnlySourceAndMustBeAThumbnail)
{
    VykThumbnail* first = VykThumbnail::Create(mManager, "first");
    VykThumbnail* second = VykThumbnail::Create(mManager, "second");
    VykProperty property = mInfo->FindProperty("SceneThumbnail");

    mInfo->SetSceneThumbnail(first);
    EXPECT_EQ(mInfo->GetSceneThumbnail(), first);
    mInfo->SetSceneThumbnail(second);
    EXPECT_EQ(mInfo->GetSceneThumbnail(), second);
    // Setting a second thumbnail replaces the first, so the property never collects sources.
    EXPECT_EQ(property.GetSrcObjectCount(), 1);

    mInfo->SetSceneThumbnail(nullptr);
    EXPECT_EQ(mInfo->GetSceneThumbnail(), nullptr);
    EXPECT_EQ(property.GetSrcObjectCount(), 0);

    // A foreign source is not taken for a thumbnail.
    ASSERT_TRUE(property.ConnectSrcObject(VykObject::Create(mManager, "not a thumbnail")));
    // The connection itself succeeds, since the property accepts any object here. It is the getter
    // that checks the type and answers null.
    EXPECT_EQ(mInfo->GetSceneThumbnail(), nullptr);
}

// The copy is a second information of the same manager that starts out empty, so whatever it holds
// at the end came through Copy.
TEST_F(VykDocumentInfoTest, CopyTakesValuesAndTextsButKeepsItsThumbnail)
{
    FillEverything();
    VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "thumbnail");
    mInfo->SetSceneThumbnail(thumbnail);
    VykDocumentInfo* copy = VykDocumentInfo::Create(mManager, "copy");

    copy->Copy(*mInfo);

    for (const char* path : kTextPaths)
        EXPECT_STREQ(copy->FindPropertyHierarchical(path).GetString(), "filled") << path;
    EXPECT_EQ(copy->Original_DateTime_GMT.GetDateTime(), VykDateTime(3, 4, 2021, 5, 6, 7));
    for (const VykString* text : {&copy->mTitle, &copy->mSubject, &copy->mAuthor, &copy->mKeywords,
                                  &copy->mRevision, &copy->mComment})
        EXPECT_STREQ(*text, "filled");
    // The thumbnail is a connection, not a value.
    EXPECT_EQ(copy->GetSceneThumbnail(), nullptr);
}

TEST_F(VykDocumentInfoTest, DestroyingTheInformationLeavesItsThumbnailAlive)
{
    VykThumbnail* thumbnail = VykThumbnail::Create(mManager, "thumbnail");
    mInfo->SetSceneThumbnail(thumbnail);
    mInfo->Destroy();
    // The information's property was a destination of the thumbnail's root property, so a count of
    // 0 shows that destroying the information cut the connection from its side.
    EXPECT_EQ(thumbnail->GetRootProperty().GetDstCount(), 0);
    EXPECT_STREQ(thumbnail->GetName(), "thumbnail");
}

// A handler on the information hears its values emptied when it goes, as it
// hears Clear.
TEST_F(VykDocumentInfoTest, AHandlerHearsTheValuesEmptiedWhenTheInformationGoes)
{
    // The values must be set first, so that emptying them is a change the handler can be told
    // about.
    FillEverything();
    int told = 0;
    // The lambda captures nothing and gets the counter through the pointer passed beside it. That
    // counter is a local of this test and must still exist when Destroy sends its events.
    mInfo->GetListeners().Add(new VykFuncEventHandler<VykObjectPropertyChanged>(
        [](const VykObjectPropertyChanged*, void* count) { ++*static_cast<int*>(count); }, &told));
    mInfo->Destroy();
    // Asks only for at least one event, so the number of properties can change without breaking
    // the test.
    EXPECT_GT(told, 0);
}

// Every later information reads its properties on its own page, as found by
// their names, however many were made before it.
TEST_F(VykDocumentInfoTest, LaterInformationsHoldTheirOwnProperties)
{
    // Pairs each member with the path of its property through a pointer to member, so one table
    // serves all four informations.
    const struct {
        VykProperty VykDocumentInfo::*member;
        const char* path;
    } cases[] = {
        {&VykDocumentInfo::DocumentUrl, "DocumentUrl"},
        {&VykDocumentInfo::SrcDocumentUrl, "SrcDocumentUrl"},
        {&VykDocumentInfo::Original, "Original"},
        {&VykDocumentInfo::Original_ApplicationVendor, "Original|ApplicationVendor"},
        {&VykDocumentInfo::Original_ApplicationName, "Original|ApplicationName"},
        {&VykDocumentInfo::Original_ApplicationVersion, "Original|ApplicationVersion"},
        {&VykDocumentInfo::Original_DateTime_GMT, "Original|DateTime_GMT"},
        {&VykDocumentInfo::Original_FileName, "Original|FileName"},
        {&VykDocumentInfo::LastSaved, "LastSaved"},
        {&VykDocumentInfo::LastSaved_ApplicationVendor, "LastSaved|ApplicationVendor"},
        {&VykDocumentInfo::LastSaved_ApplicationName, "LastSaved|ApplicationName"},
        {&VykDocumentInfo::LastSaved_ApplicationVersion, "LastSaved|ApplicationVersion"},
        {&VykDocumentInfo::LastSaved_DateTime_GMT, "LastSaved|DateTime_GMT"},
        {&VykDocumentInfo::EmbeddedUrl, "DocumentEmbeddedUrl"},
    };
    // Only the first entry is set here, the others being null until the loop below creates them.
    VykDocumentInfo* infos[4] = {mInfo};
    for (int i = 1; i < 4; ++i)
        infos[i] = VykDocumentInfo::Create(mManager, "later");
    for (VykDocumentInfo* info : infos) {
        for (const auto& c : cases) {
            // Comparing handles, not values, shows that member and path reach the very same
            // property and not two that happen to hold equal content.
            EXPECT_TRUE((info->*c.member).GetHandle() == info->FindPropertyHierarchical(c.path).GetHandle())
                << c.path;
        }
        info->Original_FileName.Set("own");
        EXPECT_TRUE(info->FindProperty("SceneThumbnail").GetFlag(eVykPropertyNotSavable));
    }
    VykDocumentInfo* fresh = VykDocumentInfo::Create(mManager, "fresh");
    // The four earlier informations already hold "own" as file name, so an empty text shows that a
    // new one starts from the default and not from their values.
    EXPECT_STREQ(fresh->Original_FileName.GetString(), "");
    EXPECT_STREQ(infos[3]->FindPropertyHierarchical("Original|FileName").GetString(), "own");
}

// The flag is not a fixed member but is looked up by name on the object, so an environment without
// the property answers false.
TEST_F(VykDocumentInfoTest, AnEnvironmentProvidesLightingOnlyWhenItsPropertySaysSo)
{
    const VykDataType& boolean = VykGetStandardDataType(VykStandardDataType::Bool);
    const struct {
        const char* propertyName; // null: no property
        bool value;
        bool expected;
    } cases[] = {
        {nullptr, false, false},
        {"ProvidesLighting", true, true},
        {"ProvidesLighting", false, false},
        {"providesLighting", true, false}, // the name is exact
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.propertyName ? c.propertyName : "(none)");
        VykEnvironment* environment = VykEnvironment::Create(mManager, "environment");
        if (c.propertyName) {
            // Added by hand for each case, which lets the test choose the spelling of the name.
            // With a small first letter the property holds true and is still not found.
            VykProperty property = VykProperty::CreateOnObject(environment, boolean, c.propertyName);
            ASSERT_TRUE(property.Set(c.value, false));
        }
        EXPECT_EQ(environment->GetProvidesLighting(), c.expected);
        // Each case gets an environment of its own, so no property from an earlier case can affect
        // the next.
        environment->Destroy();
    }
}

} // namespace vyk_document_info_test
