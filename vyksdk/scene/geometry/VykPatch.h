// A patch surface: a U count x V count grid of control points with a spline
// basis per direction, open or closed, optionally capped at either end. It
// holds data only; the converter tessellates it.
#pragma once

#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/kernel/VykObjectClass.h"

// The basis of one direction.
enum VykPatchType : int32_t {
    eVykPatchBezier = 0,
    eVykPatchBezierQuadric = 1,
    eVykPatchCardinal = 2,
    eVykPatchBSpline = 3,
    eVykPatchLinear = 4,
};

// "Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"; null outside 0 to 4.
const char* VykPatchTypeName(int type);

class VykPatch : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykPatch, VykGeometry)

    int32_t GetAttributeType() const override;
    // Another patch only.
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void Destruct(bool recursive) override;
    // The 34 bytes of patch fields, then the geometry base's points and layers.
    bool WriteSwapData(VykIOStream* stream) override;
    // False on a short read, a negative count or a grid past the int32 range.
    bool ReadSwapData(VykIOStream* stream) override;

    void InitControlPoints(int count) override { VykGeometry::InitControlPoints(count); }
    // U count x V count zeroed points. False, changing nothing, for a negative
    // count or a grid past the int32 range.
    bool InitControlPoints(int uCount, VykPatchType uType, int vCount, VykPatchType vType);

    void SetStep(int uStep, int vStep) { mUStep = uStep; mVStep = vStep; }
    void SetClosed(bool uClosed, bool vClosed) { mUClosed = uClosed; mVClosed = vClosed; }
    void SetUCapped(bool bottom, bool top) { mUCappedBottom = bottom; mUCappedTop = top; }
    void SetVCapped(bool bottom, bool top) { mVCappedBottom = bottom; mVCappedTop = top; }
    void SetSurfaceMode(int mode) { mSurfaceMode = mode; }
    VykPatchType GetPatchUType() const { return mUType; }
    VykPatchType GetPatchVType() const { return mVType; }
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }
    bool GetUClosed() const { return mUClosed; }
    bool GetVClosed() const { return mVClosed; }
    bool GetUCappedBottom() const { return mUCappedBottom; }
    bool GetUCappedTop() const { return mUCappedTop; }
    bool GetVCappedBottom() const { return mVCappedBottom; }
    bool GetVCappedTop() const { return mVCappedTop; }
    int GetSurfaceMode() const { return mSurfaceMode; }

    // Linear x Linear, 0 x 0, steps 0, open, uncapped, display mode 4.
    void Reset();

protected:
    VykPatch(VykManager* manager, const char* name);
    ~VykPatch() override;

private:
    VykPatchType mUType = eVykPatchLinear;
    VykPatchType mVType = eVykPatchLinear;
    int32_t mUCount = 0;
    int32_t mVCount = 0;
    int32_t mUStep = 0;
    int32_t mVStep = 0;
    bool mUClosed = false;
    bool mVClosed = false;
    bool mUCappedBottom = false;
    bool mUCappedTop = false;
    bool mVCappedBottom = false;
    bool mVCappedTop = false;
    int32_t mSurfaceMode = 4;
};
