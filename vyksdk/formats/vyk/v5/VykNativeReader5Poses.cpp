// The VYK 5 reader's "Pose" records. Entry counts never run past the
// "PoseNode" fields present; each record is read once.
#include "vyksdk/formats/vyk/common/VykCharacterPoseDocument.h"
#include "vyksdk/formats/vyk/common/VykCharacterRecords5.h"
#include "vyksdk/formats/vyk/common/VykPoseNodeEntries.h"
#include "vyksdk/formats/vyk/common/VykPoseRecords5.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <string>

// Adds one pose entry for each record whose name findNode resolves to a node; other records are
// read and dropped.
void VykReadPoseNodes(VykFieldIO& io, VykPose& pose, bool isBindPose,
                      const std::function<VykObject*(const char* text)>& findNode)
{
    VykForEachPoseNode(io, [&] {
        const std::string text = io.ReadStringField("Node", "");
        VykMatrix matrix;
        if (io.BeginReadField("Matrix")) {
            double values[16];
            // Reads at most 16 values. With fewer, the matrix keeps its initial state, since the
            // rest of the array was never filled.
            const int32_t present = std::min(16, std::max(0, io.GetRemainingValueCount()));
            for (int32_t v = 0; v < present; ++v)
                values[v] = io.ReadDouble();
            if (present == 16) {
                // Values are stored row by row: index 7 goes to row 1, column 3.
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        matrix.Set(r, c, values[r * 4 + c]);
            }
            io.EndReadField();
        }
        // For a bind pose the field is not even read, and the matrix is never marked local.
        const bool local = !isBindPose && io.ReadIntField("Local", 0) != 0;
        VykObject* object = findNode ? findNode(text.c_str()) : nullptr;
        if (object && object->GetClassId().Is(VykNode::ClassId))
            pose.Add(static_cast<VykNode*>(object), matrix, local, true);
    });
}

// Returns true when no bind or rest pose record was met. Character poses do not affect the result,
// whether or not they are read.
bool VykReadPoseRecords5(VykFieldIO& io, VykScene& scene, VykManager* manager, VykIOSettings* settings,
                         bool readCharacterPoses, const std::function<VykObject*(const char* text)>& findNode)
{
    bool noPoseRead = true;
    const int32_t records = io.GetFieldInstanceCount("Pose");
    for (int32_t r = 0; r < records; ++r) {
        if (!io.BeginReadFieldInstance("Pose", r))
            continue;
        const std::string name = VykCharacterStripPrefix(io.GetRemainingValueCount() > 0 ? io.ReadString() : "");
        // A record without a block holds no pose data, but its field must still be ended before
        // the next one is opened.
        if (!io.BeginReadBlock()) {
            io.EndReadField();
            continue;
        }
        const std::string type = io.ReadStringField("Type", "");
        if (type == "CharacterPose") {
            if (readCharacterPoses && io.BeginReadField("PoseScene")) {
                if (io.BeginReadBlock()) {
                    const int index = scene.CreateCharacterPose(name.c_str());
                    VykCharacterPose* pose = index >= 0 ? scene.GetCharacterPose(index) : nullptr;
                    // A character pose has to exist before its document can be read into it, so a
                    // failed read removes it from the scene again.
                    if (pose && !VykReadCharacterPoseDocument(manager, settings, io, *pose, false))
                        scene.DestroyCharacterPose(index);
                    io.EndReadBlock();
                }
                io.EndReadField();
            }
        } else if (type == "BindPose" || type == "RestPose") {
            const bool bind = type == "BindPose";
            if (VykPose* pose = VykPose::Create(manager, name.c_str())) {
                pose->SetIsBindPose(bind);
                // The entries are filled in before the scene receives the pose.
                VykReadPoseNodes(io, *pose, bind, findNode);
                scene.AddPose(pose);
            }
            // Set even when the pose could not be created, because the result reports that the
            // file has such a record.
            noPoseRead = false;
        }
        io.EndReadBlock();
        io.EndReadField();
    }
    return noPoseRead;
}
