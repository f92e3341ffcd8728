// The "Summary" section that VYK 5 and VYK 6 files carry after the main one:
// the template and password flags, the content counts, the scene information
// and the takes. One writer and one reader serve both layouts.
#pragma once

#include <cstdint>

class VykDocumentInfo;
class VykFieldIO;
class VykIOSettings;
class VykNativeReader7Impl;
class VykNativeWriter7Impl;
class VykScene;
class VykString;

// The content kinds the section counts, in their order in "ContentCount".
inline constexpr const char* kVykSummaryCountNames[6] = {"Model", "Device",     "Character",
                                                         "Actor", "Constraint", "Media"};
// The read option that holds the count of the kind named.
VykString VykSummaryCountOption(const char* name);

// Whether a node's prefixed name ends, after its last ':', in "~vykexport~".
bool VykSceneHasTemplateNode(VykScene* scene);
// Appends the section; false, nothing written, when no section can be added.
bool VykWriteSummarySection(VykNativeWriter7Impl& records, VykScene* scene, int32_t mediaCount,
                            int32_t constraintCount);
// Looks for the section from the last extra section back; its options go
// into settings, its scene information (version above 100) replaces
// sceneInfo and its takes fill the reader's take list. True, with the
// section's index, when found.
bool VykReadSummarySection(VykFieldIO& io, VykIOSettings* settings, VykNativeReader7Impl& impl,
                           VykDocumentInfo*& sceneInfo, int* sectionIndex);
