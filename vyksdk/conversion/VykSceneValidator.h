// Checks a scene that a reader has just filled for data the rest of the SDK
// cannot use safely (cycles in the node hierarchy, bad indices and counts in
// mesh layer elements, empty animation layers, invalid global time settings)
// and, on request, empties the bad layer elements. Each finding becomes a
// message that goes to the status (code 8) and to the details as the kind of
// finding says.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"

#include <cstdint>

class VykGeometryBase;
class VykLayerElementArraysBase;
class VykMesh;
class VykNurbs;
class VykNurbsCurve;
class VykNurbsSurface;
class VykScene;
class VykStatus;

class VykSceneValidator
{
public:
    // Check flags.
    static constexpr uint32_t kCycles = 0x1;
    static constexpr uint32_t kAnimLayers = 0x2;      // also the global settings
    static constexpr uint32_t kAnimCurves = 0x4;      // also the global settings
    static constexpr uint32_t kPolygonVertices = 0x8;
    static constexpr uint32_t kLayerElements = 0xfff0; // any of these bits
    static constexpr uint32_t kSkinClusters = 0x10000;
    static constexpr uint32_t kGeometryWalk = 0x7fff8; // any of these bits
    static constexpr uint32_t kCategories = 0x7fffe;   // any of these bits

    // None of the pointers is owned; each may be null (a null scene passes
    // every check). The details receive one new heap string per finding,
    // owned by whoever owns the array (VykStatus::DeleteHistoryCopies frees them).
    VykSceneValidator(VykScene* scene, VykStatus* status, VykArray<VykString*>* details);
    VykSceneValidator(const VykSceneValidator&) = delete;
    VykSceneValidator& operator=(const VykSceneValidator&) = delete;

    // True when no enabled check failed. Stores repair for ValidateGeometry;
    // the category checks run even when the cycle check failed.
    bool Validate(uint32_t flags, bool repair);
    // The geometry checks on one geometry, its name as prefix: false for a
    // null geometry, true when flags have no geometry bit. Repairs as the last
    // Validate call said (not at all before the first).
    bool ValidateGeometry(VykGeometryBase* geometry, uint32_t flags);

    // The element count a mapping mode asks of the geometry: the control
    // points by control point; for a mesh its polygon vertices, polygons or
    // edges by polygon vertex, polygon or edge (1 for other geometries); 1
    // for no mapping and all-same; 0 for a null geometry or a mode outside 0..5.
    static int GetExpectedElementCount(VykGeometryBase* geometry, int mappingMode);
    static bool IsValidMappingMode(int mode) { return static_cast<unsigned>(mode) <= 5; }
    static bool IsValidReferenceMode(int mode) { return static_cast<unsigned>(mode) <= 2; }
    static bool IsValidSurfaceMode(int mode) { return static_cast<unsigned>(mode) <= 4; }
    // Orders in 1..6, both knot vectors present, and each knot count at most
    // the control-point count plus its own direction's order (plus order - 1
    // when periodic, plus 1 when closed). The surface also needs a valid knot
    // vector and at least U count x V count control points. False for null.
    static bool IsValidNurbs(const VykNurbs* nurbs);
    static bool IsValidNurbsSurface(const VykNurbsSurface* surface);
    static bool IsValidNurbsCurve(const VykNurbsCurve* curve);

    // The text of the last finding.
    const VykString& GetMessage() const { return mMessage; }

    // Which references a layer element of a kind may use.
    enum class ReferenceRule { Any, DirectOnly, Indexed };

private:
    // Where a finding goes: status with its text or with code 8's standard
    // text, and whether the details get it.
    enum class StatusPost { None, Text, Code };
    void Report(const VykString& text, StatusPost status, bool details);

    bool CheckCycles();
    bool CheckCategories(uint32_t flags);
    bool CheckGeometry(uint32_t flags, VykGeometryBase* geometry, const VykString& prefix);
    bool CheckMesh(uint32_t flags, VykMesh& mesh, const VykString& prefix);
    bool CheckLayerElements(uint32_t flags, VykGeometryBase& geometry, const VykString& prefix);
    // Negative cluster indices; with repair their skins are destroyed.
    bool CheckSkins(VykGeometryBase& geometry, const VykString& prefix);
    bool CheckNurbs(uint32_t flags, VykGeometryBase& geometry, const VykString& prefix);
    bool CheckLine(uint32_t flags, VykGeometryBase& geometry, const VykString& prefix);
    bool CheckLayerElement(VykLayerElementArraysBase& element, int expected, const char* word,
                           const VykString& prefix, ReferenceRule rule);
    bool CheckAnimLayers();
    // Keys in time order with known interpolation and tangent modes, and
    // curves of several keys spanning some time.
    bool CheckAnimCurves();
    bool CheckGlobalSettings();

    VykScene* mScene;
    VykStatus* mStatus;
    VykArray<VykString*>* mDetails;
    VykString mMessage;
    bool mRepair = false;
};
