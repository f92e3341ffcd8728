// The base of geometry with deformers: the deformers connected as sources, the
// weighted maps, a pivot that can be baked into the points, shapes and
// normals, the blend-shape shortcuts and the numbered shape names.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/geometry/VykGeometryBase.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykAnimCurve;
class VykAnimLayer;
class VykBlendShape;
class VykBlendShapeChannel;
class VykDeformer;
class VykGeometryWeightedMap;
class VykShape;
class VykStatus;

class VykGeometry : public VykGeometryBase
{
    VYK_OBJECT_DECLARE(VykGeometry, VykGeometryBase)

    // Geometry data and pivot, then (unless flag 0x10000 is set) the deformers as clones.
    VykObject& Copy(const VykObject& other) override;
    // Type 0: a copy without deformers, then each deformer cloned and added.
    VykObject* Clone(int cloneType, VykObject* container = nullptr, VykCloneSet* cloneSet = nullptr) const override;
    void Construct(const VykObject* source) override;
    void Destruct(bool recursive) override;

    // ---- Deformers (sources of class VykDeformer, in connection order)
    // The new deformer's index, or -1 for null or a refused connection.
    int AddDeformer(VykDeformer* deformer);
    int GetDeformerCount() const;
    // Type 0 counts all.
    int GetDeformerCount(int type) const;
    // Code 4 out of range.
    VykDeformer* GetDeformer(int index, VykStatus* status = nullptr) const;
    // The index-th of that type; code 1 "Cannot retrieve deformer" when none.
    VykDeformer* GetDeformer(int index, int type, VykStatus* status = nullptr) const;
    // Disconnected, not destroyed; code 4 out of range.
    VykDeformer* RemoveDeformer(int index, VykStatus* status = nullptr);
    // Destroys this geometry's deformers, then adds clones of the other's.
    void CopyDeformers(const VykGeometry* other);

    // ---- Weighted maps
    VykGeometryWeightedMap* GetSourceGeometryWeightedMap() const;
    int GetDestinationGeometryWeightedMapCount() const;
    VykGeometryWeightedMap* GetDestinationGeometryWeightedMap(int index) const;

    // ---- Pivot
    // Identity when none is stored.
    VykAffineMatrix& GetPivot(VykAffineMatrix& out) const;
    void SetPivot(const VykAffineMatrix& pivot);
    bool HasPivot() const { return mPivot != nullptr; }
    // Points, same-sized target shapes, then layer 0's normals (rotation only).
    void ApplyPivot();
    // A geometry without pivot stays without one when the other's is identity.
    void CopyPivot(const VykGeometry* other);

    // ---- Blend shapes by (blend shape b, channel c, shape k)
    bool AddShape(int b, int c, VykShape* shape, double fullWeight = 100.0, VykStatus* status = nullptr);
    // Disconnects every blend shape; none is destroyed.
    void ClearShape();
    // Targets over all blend shapes and channels.
    int GetShapeCount() const;
    // -1 and code 4 out of range.
    int GetShapeCount(int b, int c, VykStatus* status = nullptr) const;
    VykShape* GetShape(int b, int c, int k, VykStatus* status = nullptr);
    const VykShape* GetShape(int b, int c, int k, VykStatus* status = nullptr) const;
    // Target number i of the overall sequence, null when out of range.
    VykShape* GetShapeOverall(int i) const;
    // "DeformPercent"'s curve in the layer (created when asked).
    VykAnimCurve* GetShapeChannel(int b, int c, VykAnimLayer* layer, bool create = false,
                                  VykStatus* status = nullptr);
    // Nothing, and 0, when the channel does not exist.
    void SetShapeDeformPercent(int b, int c, double percent);
    double GetShapeDeformPercent(int b, int c) const;
    void SetChannelDeformPercent(VykBlendShapeChannel* channel, double percent);
    double GetChannelDeformPercent(const VykBlendShapeChannel* channel) const;

    // ---- Numbered shape names of older files
    void SetNumberedShapeNames(const char* takeName);
    void RestoreShapeNames(const char* takeName);
    void ClearNumberedShapeNames();
    void MergeNumberedShapeCurves(VykAnimLayer* layer);
    // True when a property of that name exists; else an animatable "Number" at 0.0.
    bool CreateShapeProperty(const char* name);
    // "Shape %02d (Shape)" of i + 1; empty for i < 0.
    static VykString MakeNumberedShapeName(int i);
    // Trailing blanks dropped, then " (Shape)" unless already there.
    static VykString AppendShapeSuffix(const char* name);
    int GetNumberedShapeNameCount() const { return mNumberedShapeNames.GetCount(); }
    const char* GetNumberedShapeName(int i) const;
    const char* GetNumberedShapeShortName(int i) const;
    const char* GetNumberedShapeFullName(int i) const;

protected:
    VykGeometry(VykManager* manager, const char* name);
    ~VykGeometry() override;

private:
    VykBlendShapeChannel* ChannelAt(int b, int c) const;

    VykArray<VykString*> mNumberedShapeNames;
    VykArray<VykString*> mNumberedShapeShortNames;
    VykArray<VykString*> mNumberedShapeFullNames;
    VykAffineMatrix* mPivot = nullptr;
};
