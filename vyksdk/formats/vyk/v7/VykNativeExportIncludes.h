// The export's general include switches as the VYK writers honour them: the
// kinds of content a write leaves out, and the VYK writers' own switches
// read together with their general counterparts.
#pragma once

#include "vyksdk/io/VykExportIncludes.h"

#include <unordered_set>

class VykIOSettings;
class VykObject;
class VykScene;
class VykSceneDowngrade;

// A VYK writer's boolean option: animation and audio are written when both
// the VYK switch and the general one are on, media embedded when either
// asks for it; every other option is read as it is.
bool VykReadNativeWriterOption(const VykIOSettings* settings, const char* path, bool fallback);

// Leaves out of the write, through the record (undone with it), what the
// switches exclude: camera and light attributes (with a node whose only
// content that was, when it has no children), skins with their clusters,
// blend shapes with their channels and target shapes, bind poses, and the
// animation curve nodes and curves that animate only what was left out.
// Returns the objects left out.
std::unordered_set<const VykObject*> VykLeaveOutExcludedContent(VykScene& scene, const VykExportIncludes& includes,
                                                               VykSceneDowngrade& record);
