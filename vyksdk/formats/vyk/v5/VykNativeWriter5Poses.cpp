// The VYK 5 writer's "Pose" records: character poses with their nested
// document, then bind and rest poses with one "PoseNode" per entry.
#include "vyksdk/formats/vyk/common/VykCharacterPoseDocument.h"
#include "vyksdk/formats/vyk/common/VykPoseRecords5.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"

// Writes a scene's poses as "Pose" fields through two functions that share nothing but the field
// writer passed in, so records land in the order of the calls. Both skip null poses before opening
// anything, name the record with the pose's prefixed name and set the kinds apart by the "Type"
// string. Every field and block opened for a pose is closed before the next one starts.
bool VykWriteCharacterPoseRecords5(VykFieldIO& io, VykScene& scene, VykManager* manager, VykIOSettings* settings)
{
    bool ok = true;
    for (int i = 0; i < scene.GetCharacterPoseCount(); ++i) {
        VykCharacterPose* pose = scene.GetCharacterPose(i);
        if (!pose)
            continue;
        io.BeginWriteField("Pose");
        io.WriteString(pose->GetNameWithPrefix().Buffer());
        io.BeginWriteBlock();
        io.WriteStringField("Type", "CharacterPose");
        io.BeginWriteField("PoseScene");
        io.BeginWriteBlock();
        // A failed document only turns the result false: the blocks below are still closed and
        // later poses still written.
        if (!VykWriteCharacterPoseDocument(manager, settings, io, *pose, false))
            ok = false;
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    }
    return ok;
}

// A null leftOut excludes nothing; otherwise poses are matched by address.
void VykWritePoseRecords5(VykFieldIO& io, VykScene& scene, const std::unordered_set<const VykObject*>* leftOut)
{
    for (int i = 0; i < scene.GetPoseCount(); ++i) {
        VykPose* pose = scene.GetPose(i);
        if (!pose || (leftOut && leftOut->count(pose)))
            continue;
        io.BeginWriteField("Pose");
        io.WriteString(pose->GetNameWithPrefix().Buffer());
        io.BeginWriteBlock();
        io.WriteStringField("Type", pose->IsBindPose() ? "BindPose" : "RestPose");
        const int count = pose->GetCount();
        // Counts entries without a node too; they still get a "PoseNode" with an empty name, so
        // the number matches the records below.
        io.WriteIntField("NbPoseNodes", count);
        for (int e = 0; e < count; ++e) {
            io.BeginWriteField("PoseNode");
            io.BeginWriteBlock();
            VykNode* node = pose->GetNode(e);
            io.WriteStringField("Node", node ? node->GetNameWithPrefix().Buffer() : "");
            const VykMatrix& matrix = pose->GetMatrix(e);
            double values[16];
            // Flattens row by row: Get(3, 0) lands in values[12].
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    values[r * 4 + c] = matrix.Get(r, c);
            io.BeginWriteField("Matrix");
            for (double value : values)
                io.WriteDouble(value);
            io.EndWriteField();
            // Only rest poses carry "Local", entry by entry.
            if (!pose->IsBindPose())
                io.WriteBoolField("Local", pose->IsLocalMatrix(e));
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
    }
}
