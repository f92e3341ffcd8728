// Turns pointer gestures of an interactive viewer into camera motion: orbit
// around the point of interest, dolly, pan, and framing of the scene or the
// selection. Gestures and framing change only the goal state; Update moves
// the camera's nodes toward it, at once or smoothly. Never saved.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykCamera;
class VykNode;

enum class VykCameraManipulationType : int32_t {
    None = 0,
    Orbit = 1,
    Dolly = 2,
    Pan = 3,
    PanDolly = 4, // pan by x and y, dolly by z
};

class VykCameraManipulator : public VykObject
{
    VYK_OBJECT_DECLARE(VykCameraManipulator, VykObject)

    VykProperty Camera;
    VykProperty ViewportWidth;
    VykProperty ViewportHeight;
    VykProperty Smooth;
    VykProperty SmoothSpeed;
    VykProperty InvertX;
    VykProperty InvertY;
    VykProperty Restore;

    // The gesture under way and where it began.
    int32_t operation = 0;
    float beginX = 0.0f, beginY = 0.0f, beginZ = 0.0f;
    float lastX = 0.0f, lastY = 0.0f, lastZ = 0.0f;
    VykVector4 positionAtBegin;
    VykVector4 sideAxis, upAxis, viewAxis;
    bool upsideDown = false;
    // The goal state.
    double orthoZoom = 0.0;
    VykVector4 position, target, upTarget;
    // Row 0 points from the point of interest to the camera, row 1 up, row 2 to the side.
    VykAffineMatrix rotation;
    // The camera as it was connected, for "Restore".
    VykVector4 savedPosition, savedRotation, savedTarget;

    // Clears object flag 4 (never written to files) and loads the goal state.
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    // With "Restore", puts the camera back first.
    void Destruct(bool recursive) override;
    // Around a change of "Camera": with "Restore" the old camera is put back;
    // the new one is saved, turned toward its point of interest and loaded.
    bool PropertyNotify(VykPropertyNotifyType type, VykProperty& property) override;
    // Refuses to take an animated camera ("Roll" or its node's transform):
    // the goal state would fight the animation.
    bool ConnectNotify(const VykConnectEvent& event) override;

    // ---- Camera access; null or the zero vector without camera or node
    VykCamera* GetCamera() const;
    VykNode* GetCameraNode() const;
    VykNode* GetTargetNode() const;
    VykNode* GetTargetUpNode() const;
    VykVector4 GetCameraPosition() const;
    VykVector4 GetCameraRotation() const;
    // The look-at node's translation, else the camera's "InterestPosition".
    VykVector4 GetTargetPosition() const;
    VykVector4 GetTargetUpPosition() const;
    void SetCameraPosition(const VykVector4& value);
    void SetCameraRotation(const VykVector4& value);
    void SetTargetPosition(const VykVector4& value);
    void SetTargetUpPosition(const VykVector4& value);
    // "Lcl Rotation" with "PostRotation" applied first.
    VykAffineMatrix GetCameraRotationMatrix() const;
    void SetCameraRotationMatrix(const VykAffineMatrix& m);

    // view = from - to normalised, side = view x up, up = side x view; the
    // distance; 0 and nothing written without camera.
    double ComputeRotationAxis(VykVector4& view, VykVector4& up, VykVector4& side, const VykVector4& from,
                               const VykVector4& to, const VykVector4& upHint) const;
    double ComputeRotationMatrix(VykAffineMatrix& m, const VykVector4& from, const VykVector4& to,
                                 const VykVector4& upHint) const;
    // Turns the camera toward its point of interest.
    void UpdateCameraRotation();
    // Reloads the goal state from the camera and ends any gesture.
    void ResetState();

    // ---- Gestures
    void Begin(VykCameraManipulationType type, float x, float y);
    // The pointer's new position; z drives the dolly part of PanDolly.
    void Notify(float x, float y, float z = 0.0f);
    void End() { operation = 0; }
    // One whole gesture whose deltas are x, y and z.
    void Action(VykCameraManipulationType type, float x, float y, float z = 0.0f);
    VykCameraManipulationType GetCurrentOperation() const { return static_cast<VykCameraManipulationType>(operation); }
    // Moves the camera toward the goal: at once, or by the share
    // elapsed seconds x "SmoothSpeed" (at most all of it) with "Smooth".
    void Update(const VykTime& elapsed);

    // The goal frames the shown nodes (or the shown selected ones) of the
    // scene. False without scene, camera, box, or with an angle of view or
    // film aspect that is not positive.
    bool FrameAll(const VykTime& time = VykTime(VykTime::kInfinite));
    bool FrameSelected(const VykTime& time = VykTime(VykTime::kInfinite));
    // Moves the goal point of interest, and the camera and up target with it,
    // to the nearest surface of the shown nodes under the viewport pixel.
    // Nothing without scene or camera, or with an empty viewport.
    void FrameScreenPosition(float x, float y, bool cullBackFaces,
                             const VykTime& time = VykTime(VykTime::kInfinite));

    // True when "Lcl Translation", "Lcl Rotation" or "Lcl Scaling" of the node
    // or of one of its ancestors is animated; false for null.
    static bool IsNodeAnimated(VykNode* node);

protected:
    VykCameraManipulator(VykManager* manager, const char* name);
    ~VykCameraManipulator() override;

private:
    bool Frame(bool selectedOnly, const VykTime& time);
    bool ComputeFramingPosition(VykVector4& out, const VykVector4& min, const VykVector4& max,
                                const VykVector4& centre, const VykVector4& from, const VykTime& time);
    // The dolly limit: p, or 1 unit short of the target when p would reach or pass it.
    VykVector4 LimitDolly(const VykVector4& p) const;
    void RestoreCamera();
};
