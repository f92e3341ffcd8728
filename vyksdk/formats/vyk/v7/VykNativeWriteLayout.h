// What differs between the VYK 7 record layout and the older one the VYK 5
// and VYK 6 writers share the record writers for: field names, record
// versions, and the values and records one layout has and the other has not.
// The record writers ask it instead of testing the layout themselves.
#pragma once
#include "vyksdk/formats/vyk/common/VykPre7PropertyRecords.h"

#include <cstdint>

class VykFieldIO;
class VykNode;

class VykNativeWriteLayout
{
public:
    // Switches the record writers to the older layout.
    void UseVersion6() { mVersion6 = true; }

    // ---- Records
    // Object records, "Doc" pairs, internal references and pose nodes carry
    // object ids; the older records go by name alone and hold the objects of
    // one document.
    bool RecordsCarryIds() const { return !mVersion6; }
    // Values may be arrays (pose matrices, compressed mesh arrays, raw
    // thumbnail bytes); the older layout has one value per number.
    bool HasArrays() const { return !mVersion6; }
    // Media, templates and precomputation files are embedded in ASCII files
    // too; the older layout embeds them in binary files only.
    bool EmbedsMediaIn(const VykFieldIO& io) const;
    // An embedded clip is told by its version and original name, and a clip
    // known only by its relative name is named from the written file's
    // folder (older layout).
    bool MarksEmbeddedClips() const { return mVersion6; }
    // A referenced document's path as nested "Document" fields, and an empty
    // block in each reference's "Object" field (older layout).
    bool NestsDocumentPaths() const { return mVersion6; }
    // The status message of a failed write.
    const char* DiskFullMessage() const { return mVersion6 ? "Out of disk space" : "out of disk space"; }

    // ---- Record versions
    int32_t SkinVersion() const { return mVersion6 ? 100 : 101; }
    // Crease and hole elements.
    int32_t PlainElementVersion() const { return mVersion6 ? 100 : 101; }
    // 101 (with alphas) for targets after 201100 of the VYK 7 layout.
    int32_t LayeredTextureVersion(int32_t target) const { return !mVersion6 && target > 201100 ? 101 : 100; }

    // ---- Property blocks
    const char* PropertyBlockName() const { return !mVersion6 || properties70 ? "Properties70" : "Properties60"; }
    const char* PropertyEntryName() const { return mVersion6 ? "Property" : "P"; }
    // Every saved property in id order, then a node's inline attribute's
    // (older layout), instead of the properties that differ from the template.
    bool WritesEveryProperty() const { return mVersion6; }
    // How an entry's sub-type name follows its type name.
    enum class SubtypeNames { Exact, IgnoringCase, None };
    SubtypeNames PropertySubtypes() const;
    // Entries of an inline attribute take the letter "N" (older layout); the
    // VYK 7 flag letters carry the property's groups instead.
    bool MarksAttributeEntries() const { return mVersion6; }
    // A user property's limits travel with its entry's values (older layout);
    // VYK 7 entries end with the limits of animatable numbers only.
    bool LimitsWithEntryValues() const { return mVersion6; }

    // ---- Geometry and layer elements
    // The older geometry tail: version, element records, "Layer" records and
    // "Shape" sub-records, smoothing by the target, texture element records,
    // and material and texture records only for a geometry with a node.
    bool WritesVersion6Geometry() const { return mVersion6; }
    // A patch type without name is written "Linear", keeping the V name in
    // its place (older layout).
    bool NamesEveryPatchType() const { return mVersion6; }

    // ---- Characters and poses
    // A character's "Version" field, its leaf roll links, and the pose scene
    // links' "MODEL" names (VYK 7 layout).
    bool HasCharacterVersions() const { return !mVersion6; }
    // A character's three lock fields repeated in its body, and a parent
    // constraint's first source offsets (older layout).
    bool RepeatsConstraintValues() const { return mVersion6; }
    // Pose scenes embedded as version-5 documents (older layout; VYK 7 files
    // before 7300 too).
    bool EmbedsPoseDocuments(int32_t fileVersion) const { return mVersion6 || fileVersion < 7300; }

    // ---- What the VYK 6 writer sets for the record writers
    // "Properties70" blocks (with sub-type names) instead of "Properties60".
    bool properties70 = false;
    // Property blocks leave out values the class templates carry.
    bool skipInherited = false;
    // The node whose "Model" record is being written, else none.
    VykNode* node = nullptr;
    // The target takes smoothing by edge, as bools.
    bool boolSmoothing = false;
    // The encoder of the binary property records.
    VykPre7PropertyRecords propertyRecords;

private:
    bool mVersion6 = false;
};
