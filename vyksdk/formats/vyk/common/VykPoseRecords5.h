// The VYK 5 "Pose" records of the "SceneGenericPersistence" section: bind
// and rest poses field by field, character poses as nested documents. The
// VYK 6 reader shares the pose-entry reader.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>

class VykFieldIO;
class VykIOSettings;
class VykManager;
class VykObject;
class VykPose;
class VykScene;

// One "Pose" record per character pose of the scene; false when a nested
// document failed (the records stay whole).
bool VykWriteCharacterPoseRecords5(VykFieldIO& io, VykScene& scene, VykManager* manager, VykIOSettings* settings);
// One "Pose" record per bind or rest pose of the scene, but those in
// leftOut (poses the include switches leave out) when given.
void VykWritePoseRecords5(VykFieldIO& io, VykScene& scene,
                          const std::unordered_set<const VykObject*>* leftOut = nullptr);

// The entries of the open pose block: "NbPoseNodes" bounded by the
// "PoseNode" fields present; each entry's "Node" text resolved by
// findNode (entries without a node are dropped). Rest poses read "Local".
void VykReadPoseNodes(VykFieldIO& io, VykPose& pose, bool isBindPose,
                      const std::function<VykObject*(const char* text)>& findNode);

// Reads every "Pose" record of the current block: bind and rest poses, and
// character poses when characters are read. True when no bind or rest pose
// was read.
bool VykReadPoseRecords5(VykFieldIO& io, VykScene& scene, VykManager* manager, VykIOSettings* settings,
                         bool readCharacterPoses, const std::function<VykObject*(const char* text)>& findNode);
