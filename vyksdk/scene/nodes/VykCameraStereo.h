// A stereo camera: a camera that also describes a stereo rig (the eyes'
// separation and convergence, and which two cameras are the left and right
// eyes), computes each eye's offset transform and film offset, and can tie
// the eyes' lens properties to its own.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykCameraStereo : public VykCamera
{
    VYK_OBJECT_DECLARE(VykCameraStereo, VykCamera)

    enum EStereo : int32_t { eNone = 0, eConverged = 1, eOffAxis = 2, eParallel = 3 };

    VykProperty Stereo;
    VykProperty InteraxialSeparation;
    VykProperty ZeroParallax;
    VykProperty ToeInAdjust;
    VykProperty FilmOffsetRightCam;
    VykProperty FilmOffsetLeftCam;
    VykProperty RightCamera;
    VykProperty LeftCamera;
    VykProperty PrecompFileName;
    VykProperty RelativePrecompFileName;

    void DefineProperties(bool forceSet) override;
    VykStringList GetTypeFlags() const override;
    int32_t GetAttributeType() const override;

    // Every property back to the class defaults; lastUpDirection stays.
    void Reset();

    // The first source of the eye property when it is a camera; else null.
    VykCamera* GetLeftCamera() const;
    VykCamera* GetRightCamera() const;
    // Replaces the eye; null clears it. False when the set is vetoed or the
    // connection fails.
    bool SetLeftCamera(VykCamera* camera);
    bool SetRightCamera(VykCamera* camera);

    // The eye's offset in the rig: half the separation along X, turned about
    // Y by the convergence ("Converged") or the toe-in ("Off-axis").
    VykAffineMatrix& GetLeftCameraLocalMatrix(VykAffineMatrix& out) const;
    VykAffineMatrix& GetRightCameraLocalMatrix(VykAffineMatrix& out) const;
    // The eye offset applied first, then the rig node's global transform at
    // time 0; the identity without a node.
    VykAffineMatrix& GetLeftCameraGlobalMatrix(VykAffineMatrix& out) const;
    VykAffineMatrix& GetRightCameraGlobalMatrix(VykAffineMatrix& out) const;
    // The eye's horizontal film offset (inches); both read the left eye's
    // camera, and give 0 without one.
    double ComputeLeftCameraFilmOffsetX() const;
    double ComputeRightCameraFilmOffsetX() const;

    // Connects the rig's "FocalLength", "FarPlane", "NearPlane", "FilmWidth",
    // "FilmHeight" and "FilmSqueezeRatio" to the same properties of the left,
    // then the right eye; false, connecting nothing, without both eyes.
    bool ConnectProperties();

protected:
    VykCameraStereo(VykManager* manager, const char* name);
    ~VykCameraStereo() override;

private:
    // side is -1 for the left eye, +1 for the right one.
    VykAffineMatrix& EyeLocalMatrix(VykAffineMatrix& out, double side) const;
    VykAffineMatrix& EyeGlobalMatrix(VykAffineMatrix& out, double side) const;
    double EyeFilmOffsetX(double side) const;
};
