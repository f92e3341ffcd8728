// The nested VYK 5 document of a character pose: the pose's own scene
// written into, or read from, the open "PoseScene" block of another
// writer's or reader's file. The content options are switched off around
// the nested document and put back afterwards, whatever its outcome.
#pragma once

class VykCharacterPose;
class VykFieldIO;
class VykIOSettings;
class VykManager;

// Writes the pose scene with the nine content options ("Model" to
// "Global_Settings" and "EMBEDDED") off. With setOldLayout the field IO's
// old-layout flag is on for the nested document and then as before. False
// when the nested document failed.
bool VykWriteCharacterPoseDocument(VykManager* manager, VykIOSettings* settings, VykFieldIO& io,
                                   VykCharacterPose& pose, bool setOldLayout);

// Reads the open block as a document into the pose scene with the eight
// content import options off. With setOldLayout the old-layout flag is on
// for the nested read and then as before. The import's result.
bool VykReadCharacterPoseDocument(VykManager* manager, VykIOSettings* settings, VykFieldIO& io,
                                  VykCharacterPose& pose, bool setOldLayout);
