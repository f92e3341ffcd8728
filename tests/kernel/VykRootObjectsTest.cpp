// The objects of one class on either side of an object's root: a short list
// read as it stands and a long one read through the criteria query give the
// same answers, in connection order.
#include "tests/kernel/VykRecordingObject.h"

#include "vyksdk/kernel/VykKernelRoles.h"
#include "vyksdk/kernel/VykRootObjects.h"

#include <gtest/gtest.h>

#include <vector>

class RootObjects : public VykPropertyTestBase
{
};

TEST_F(RootObjects, ShortAndLongListsAnswerAlikeInConnectionOrder)
{
    struct Case {
        const char* what;
        VykRootSide side;
        int length;
    };
    const Case cases[] = {{"a few sources", VykRootSide::Sources, 3},
                          {"many sources", VykRootSide::Sources, 40},
                          {"a few destinations", VykRootSide::Destinations, 3},
                          {"many destinations", VykRootSide::Destinations, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykRecordingObject* holder = Make("holder");
        VykProperty root = holder->GetRootProperty();
        std::vector<VykObject*> connected;
        for (int i = 0; i < c.length; ++i) {
            VykRecordingObject* other = Make("other");
            ASSERT_TRUE(c.side == VykRootSide::Sources ? root.ConnectSrcObject(other) : root.ConnectDstObject(other));
            connected.push_back(other);
        }
        for (const VykClassId* classId : {&VykObject::ClassId, &VykRecordingObject::ClassId}) {
            EXPECT_EQ(VykRootObjectCount(holder, c.side, *classId), c.length);
            for (int i = 0; i < c.length; ++i)
                EXPECT_EQ(VykRootObjectAt(holder, c.side, *classId, i), connected[i]) << i;
            EXPECT_EQ(VykRootObjectAt(holder, c.side, *classId, c.length), nullptr);
            EXPECT_EQ(VykRootObjectAt(holder, c.side, *classId, -1), nullptr);
        }
        // The null class lists nothing on either length.
        EXPECT_EQ(VykRootObjectCount(holder, c.side, VykClassId()), 0);
        EXPECT_EQ(VykRootObjectAt(holder, c.side, VykClassId(), 0), nullptr);
        // The first destination of a class is the first of the list.
        VykObject* first = c.side == VykRootSide::Destinations ? connected.front() : nullptr;
        EXPECT_EQ(VykFirstDestinationOfClass(holder, VykRecordingObject::ClassId), first);
    }
}

TEST_F(RootObjects, NullOrUnconnectedObjectListsNothing)
{
    VykRecordingObject* loose = Make("loose");
    for (VykObject* object : {static_cast<VykObject*>(nullptr), static_cast<VykObject*>(loose)}) {
        for (VykRootSide side : {VykRootSide::Sources, VykRootSide::Destinations}) {
            EXPECT_EQ(VykRootObjectCount(object, side, VykRecordingObject::ClassId), 0);
            EXPECT_EQ(VykRootObjectAt(object, side, VykRecordingObject::ClassId, 0), nullptr);
        }
        EXPECT_EQ(VykFirstDestinationOfClass(object, VykRecordingObject::ClassId), nullptr);
    }
}
