// A camera node attribute: where it stands and looks without a node, its film
// back, lens, output resolution and pixel ratio, clip planes, display switches,
// plates, depth of field and sampling settings; and the lens, view and
// projection computations that read them.
#pragma once

#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykTexture;

class VykCamera : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykCamera, VykNodeAttribute)

    // ---- Properties, in definition order
    VykProperty Position;
    VykProperty UpVector;
    VykProperty InterestPosition;
    VykProperty Roll;
    VykProperty OpticalCenterX;
    VykProperty OpticalCenterY;
    VykProperty BackgroundColor;
    VykProperty TurnTable;
    VykProperty DisplayTurnTableIcon;
    VykProperty UseMotionBlur;
    VykProperty UseRealTimeMotionBlur;
    VykProperty MotionBlurIntensity;
    VykProperty AspectRatioMode;
    VykProperty AspectWidth;
    VykProperty AspectHeight;
    VykProperty PixelAspectRatio;
    VykProperty FilmOffsetX;
    VykProperty FilmOffsetY;
    VykProperty FilmWidth;
    VykProperty FilmHeight;
    VykProperty FilmAspectRatio;
    VykProperty FilmSqueezeRatio;
    VykProperty FilmFormatIndex;
    VykProperty PreScale;
    VykProperty FilmTranslateX;
    VykProperty FilmTranslateY;
    VykProperty FilmRollPivotX;
    VykProperty FilmRollPivotY;
    VykProperty FilmRollValue;
    VykProperty FilmRollOrder;
    VykProperty ApertureMode;
    VykProperty GateFit;
    VykProperty FieldOfView;
    VykProperty FieldOfViewX;
    VykProperty FieldOfViewY;
    VykProperty FocalLength;
    VykProperty CameraFormat;
    VykProperty UseFrameColor;
    VykProperty FrameColor;
    VykProperty ShowName;
    VykProperty ShowInfoOnMoving;
    VykProperty ShowGrid;
    VykProperty ShowOpticalCenter;
    VykProperty ShowAzimut;
    VykProperty ShowTimeCode;
    VykProperty ShowAudio;
    VykProperty AudioColor;
    VykProperty NearPlane;
    VykProperty FarPlane;
    VykProperty AutoComputeClipPanes;
    VykProperty ViewCameraToLookAt;
    VykProperty ViewFrustumNearFarPlane;
    VykProperty ViewFrustumBackPlaneMode;
    VykProperty BackPlaneDistance;
    VykProperty BackPlaneDistanceMode;
    VykProperty ViewFrustumFrontPlaneMode;
    VykProperty FrontPlaneDistance;
    VykProperty FrontPlaneDistanceMode;
    VykProperty LockMode;
    VykProperty LockInterestNavigation;
    VykProperty BackPlateFitImage;
    VykProperty BackPlateCrop;
    VykProperty BackPlateCenter;
    VykProperty BackPlateKeepRatio;
    VykProperty BackgroundAlphaTreshold;
    VykProperty ShowBackplate;
    VykProperty BackPlaneOffsetX;
    VykProperty BackPlaneOffsetY;
    VykProperty BackPlaneRotation;
    VykProperty BackPlaneScaleX;
    VykProperty BackPlaneScaleY;
    VykProperty BackgroundTexture;
    VykProperty FrontPlateFitImage;
    VykProperty FrontPlateCrop;
    VykProperty FrontPlateCenter;
    VykProperty FrontPlateKeepRatio;
    VykProperty ForegroundOpacity;
    VykProperty ShowFrontplate;
    VykProperty FrontPlaneOffsetX;
    VykProperty FrontPlaneOffsetY;
    VykProperty FrontPlaneRotation;
    VykProperty FrontPlaneScaleX;
    VykProperty FrontPlaneScaleY;
    VykProperty ForegroundTexture;
    VykProperty DisplaySafeArea;
    VykProperty DisplaySafeAreaOnRender;
    VykProperty SafeAreaDisplayStyle;
    VykProperty SafeAreaAspectRatio;
    VykProperty Use2DMagnifierZoom;
    VykProperty Magnifier2DZoom;
    VykProperty Magnifier2DX;
    VykProperty Magnifier2DY;
    VykProperty CameraProjectionType;
    VykProperty OrthoZoom;
    VykProperty UseRealTimeDOFAndAA;
    VykProperty UseDepthOfField;
    VykProperty FocusSource;
    VykProperty FocusAngle;
    VykProperty FocusDistance;
    VykProperty UseAntialiasing;
    VykProperty AntialiasingIntensity;
    VykProperty AntialiasingMethod;
    VykProperty UseAccumulationBuffer;
    VykProperty FrameSamplingCount;
    VykProperty FrameSamplingType;

    // The up direction of the last EvaluateUpDirection; (0, 0, 0, 0) when new.
    VykVector4 lastUpDirection;

    // ---- Object interface
    VykObject& Copy(const VykObject& other) override;
    void DefineProperties(bool forceSet) override;
    VykStringList GetTypeFlags() const override;
    int32_t GetAttributeType() const override;

    // Every property back to the class defaults; the last up direction (0, 1, 0, 1).
    void Reset();

    // ---- Resolution, aspect and pixel ratio
    // A resolution format 1 to 10 sets the aspect and pixel ratio of its row and
    // keeps the aspect mode's form; any other value only stores format 0.
    void SetFormat(int format);
    int GetFormat() const;
    void SetAspect(int mode, double width, double height);
    int GetAspectRatioMode() const;
    // Clamped to the property's limits; a new value resets the format to 0.
    void SetPixelRatio(double ratio);
    double GetPixelRatio() const;
    // screenRatio / (width / height), each size raised to 1 when below 1.
    static double ComputePixelRatio(unsigned width, unsigned height, double screenRatio);

    // ---- Clip planes: clamped to their limits; the other plane follows
    void SetNearPlane(double value);
    double GetNearPlane() const;
    void SetFarPlane(double value);
    double GetFarPlane() const;

    // ---- Film back
    // A film format 1 to 11 sets the film size and squeeze of its row; any
    // other value stores format 0. Both recompute the film aspect ratio.
    void SetApertureFormat(int format);
    int GetApertureFormat() const;
    void SetApertureMode(int mode);
    int GetApertureMode() const;
    // A new value (at least 0.0001) resets the film format to 0.
    void SetApertureWidth(double value);
    double GetApertureWidth() const;
    void SetApertureHeight(double value);
    double GetApertureHeight() const;
    void SetSqueezeRatio(double value);
    double GetSqueezeRatio() const;

    // ---- Plate names: null sets the empty text; getters give null for it
    void SetBackgroundMediaName(const char* name);
    const char* GetBackgroundMediaName() const;
    void SetBackgroundFileName(const char* name);
    const char* GetBackgroundFileName() const;
    void SetForegroundMediaName(const char* name);
    const char* GetForegroundMediaName() const;
    void SetForegroundFileName(const char* name);
    const char* GetForegroundFileName() const;

    // Replaces the sources of "Foreground Texture"; false when refused or the
    // connection fails.
    bool SetForegroundTexture(VykTexture* texture);
    VykTexture* GetForegroundTexture() const;

    // ---- Plain accessors
    void SetBackgroundAlphaTreshold(double value);
    double GetBackgroundAlphaTreshold() const;
    void SetBackPlateFitImage(bool value);
    bool GetBackPlateFitImage() const;
    void SetBackPlateCrop(bool value);
    bool GetBackPlateCrop() const;
    void SetBackPlateCenter(bool value);
    bool GetBackPlateCenter() const;
    void SetBackPlateKeepRatio(bool value);
    bool GetBackPlateKeepRatio() const;
    void SetShowFrontPlate(bool value);
    bool GetShowFrontPlate() const;
    void SetFrontPlateFitImage(bool value);
    bool GetFrontPlateFitImage() const;
    void SetFrontPlateCrop(bool value);
    bool GetFrontPlateCrop() const;
    void SetFrontPlateCenter(bool value);
    bool GetFrontPlateCenter() const;
    void SetFrontPlateKeepRatio(bool value);
    bool GetFrontPlateKeepRatio() const;
    void SetForegroundOpacity(double value);
    double GetForegroundOpacity() const;
    void SetBackPlaneDistanceMode(int value);
    int GetBackPlaneDistanceMode() const;
    void SetFrontPlaneDistance(double value);
    double GetFrontPlaneDistance() const;
    void SetFrontPlaneDistanceMode(int value);
    int GetFrontPlaneDistanceMode() const;
    void SetViewFrustumFrontPlaneMode(int value);
    int GetViewFrustumFrontPlaneMode() const;
    void SetViewFrustumBackPlaneMode(int value);
    int GetViewFrustumBackPlaneMode() const;
    void SetViewCameraToLookAt(bool value);
    bool GetViewCameraToLookAt() const;
    void SetViewNearFarPlanes(bool value);
    bool GetViewNearFarPlanes() const;

    // ---- Lens, view and projection
    // The aperture in millimetres that the lens conversions use: the film
    // height in "Vertical" aperture mode, else the squeezed film width.
    double GetLensAperture() const;
    // Angle of view (degrees) of a focal length (millimetres); 0 for 0 and
    // whenever the result would not be finite.
    double ComputeFieldOfView(double focalLength) const;
    // Focal length (millimetres) of an angle of view; 0 for 0 and whenever the
    // result would not be finite.
    double ComputeFocalLength(double angle) const;
    // The node's global translation (w 0) when the camera has a node, else
    // "Position" (w 1).
    VykVector4& EvaluatePosition(VykVector4& out, const VykTime& time = VykTime(VykTime::kInfinite)) const;
    // The look-at target's global translation (w 0); without one, one unit
    // along the node's X axis when its rotation is animated in the current
    // stack; else "InterestPosition" (w 1).
    VykVector4& EvaluateLookAtPosition(VykVector4& out, const VykTime& time = VykTime(VykTime::kInfinite)) const;
    // "Roll" at the time as the camera's evaluator gives it.
    double EvaluateRoll(const VykTime& time = VykTime(VykTime::kInfinite)) const;
    // The unit up direction for eye and lookAt: towards the node's up-vector
    // target, or the node's own frame when the camera looks along it, or from
    // "UpVector"; with roll and a 180-degree flip against the last result;
    // stored in lastUpDirection.
    VykVector4& EvaluateUpDirection(VykVector4& out, const VykVector4& eye, const VykVector4& lookAt,
                                    const VykTime& time = VykTime(VykTime::kInfinite));
    // The identity for sizes, film or clip planes that give no finite projection.
    VykMatrix& ComputeProjectionMatrix(VykMatrix& out, int width, int height, bool horizontalFit = true) const;
    VykMatrix& ComputeViewProjectionMatrix(VykMatrix& out, int width, int height, const VykMatrix& cameraMatrix) const;
    bool IsPointInFrustum(const VykMatrix& clipMatrix, const VykMatrix& cameraMatrix, const VykVector4& point) const;
    // Conservative: false only when all eight corners lie beyond one plane.
    bool IsBoundingBoxInFrustum(const VykMatrix& clipMatrix, const VykMatrix& cameraMatrix,
                                const VykVector4* corners) const;
    // The unit direction of the viewing ray under a viewport pixel, pointing
    // towards the camera; out is left as it was for an empty viewport or a
    // ray that cannot be computed.
    VykVector4& ComputeScreenToWorld(VykVector4& out, float x, float y, float viewportWidth, float viewportHeight,
                                     const VykTime& time = VykTime(VykTime::kInfinite));

protected:
    VykCamera(VykManager* manager, const char* name);
    ~VykCamera() override;

private:
    VykString mBackgroundMediaName;
    VykString mBackgroundFileName;
    VykString mForegroundMediaName;
    VykString mForegroundFileName;
};
