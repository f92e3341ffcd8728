// The bind poses of a scene, as VykManager::GetBindPoseCount and
// CreateMissingBindPoses give them (through the manager's services).
#pragma once

class VykManager;
class VykScene;

// The number of the scene's poses that are bind poses; 0 for null.
int VykCountBindPoses(const VykScene* scene);
// Gives every skinned mesh node of the scene that no bind pose holds a place
// in one new "VykSDKBindPose" of the manager, built from its first skin's
// cluster matrices (0.5 per element counts as equal).
void VykCreateMissingBindPoses(VykManager* manager, VykScene* scene);
