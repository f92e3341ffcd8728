// The scene's seven fixed producer cameras (perspective and six orthogonal
// views), its camera switcher and the name of the default camera. A plain
// class, owned by its scene; not a registered object class. The cameras are
// made when first asked for: until then they stand at their set-up, so
// settings that never made them read, copy and restore as if they had.
#pragma once

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykString.h"

#include <cstdint>

class VykCamera;
class VykCameraSwitcher;
class VykManager;
class VykNode;
class VykNodeAttribute;
class VykScene;

class VykGlobalCameraSettings
{
public:
    // The producer cameras, each on a node of its own, are made in the manager
    // (the scene's manager when a scene is given) when first asked for.
    VykGlobalCameraSettings(VykManager* manager, VykScene* scene);
    VykGlobalCameraSettings(const VykGlobalCameraSettings&) = delete;
    // Destroys the producer cameras' nodes and the switcher's node.
    ~VykGlobalCameraSettings();
    // Copies the name and viewing mode, and each producer camera present on
    // both sides by the camera's Copy (settings that made their cameras make
    // the other's first); the switcher stays.
    VykGlobalCameraSettings& operator=(const VykGlobalCameraSettings& other);

    // Accepts the producer camera names, "Camera Switcher" and the names of the
    // scene's nodes. Code 3 for a null or empty name; code 1 ("Unable to find
    // specified camera") for any other name, which leaves the old one.
    bool SetDefaultCamera(const char* name, VykStatus* status = nullptr);
    const char* GetDefaultCamera() const;
    // Carried through files; this class gives the values no meaning.
    void SetDefaultViewingMode(int mode);
    int GetDefaultViewingMode() const;

    // "Producer Perspective" as default camera, viewing mode 0, and every
    // producer camera set up at its standard place.
    void RestoreDefaultSettings();

    // A new set of producer cameras, set up by the defaults; the previous set
    // stays with the manager.
    void CreateProducerCameras();
    // Destroys the nodes of the producer cameras and of the switcher; every
    // pointer becomes null, and no camera is made later when asked for.
    void DestroyProducerCameras();
    bool IsProducerCamera(const VykCamera* camera) const;
    // Whether the producer cameras were made (or destroyed): false while
    // none was asked for, when they all still stand at their set-up.
    bool ProducerCamerasMade() const { return mProducersMade; }
    // Makes the producer cameras now when they are not yet made, so that
    // later reads of the settings store nothing (concurrent reads).
    void MakeProducerCameras() const;

    // Each getter makes the producer cameras when they are not yet made.
    VykCamera* GetCameraProducerPerspective() const { return Made(mCameraProducerPerspective); }
    VykCamera* GetCameraProducerFront() const { return Made(mCameraProducerFront); }
    VykCamera* GetCameraProducerBack() const { return Made(mCameraProducerBack); }
    VykCamera* GetCameraProducerLeft() const { return Made(mCameraProducerLeft); }
    VykCamera* GetCameraProducerRight() const { return Made(mCameraProducerRight); }
    VykCamera* GetCameraProducerTop() const { return Made(mCameraProducerTop); }
    VykCamera* GetCameraProducerBottom() const { return Made(mCameraProducerBottom); }

    // May be null.
    VykCameraSwitcher* GetCameraSwitcher() const { return mCameraSwitcher; }
    // Destroys the node of the switcher held so far, then keeps the new one.
    void SetCameraSwitcher(VykCameraSwitcher* cameraSwitcher);
    // Lets go of the switcher without destroying its node and returns it, so
    // that other settings can take it over; null when none is held.
    VykCameraSwitcher* ReleaseCameraSwitcher();

    // The producer camera named takes camera's settings; with copyConnections,
    // the other sources of camera's node are connected to the producer node too.
    // False for an unknown name, a missing producer camera or a null camera.
    bool CopyProducerCamera(const char* name, const VykCamera* camera, bool copyConnections);

    // Whether the node of this settings' producer camera and the node of the
    // other settings' camera of the same place both still hold what their
    // set-up left (the same values): copying one onto the other changes
    // nothing. False when producer is not one of this settings' cameras.
    bool ProducerNodesHoldSameSetUp(const VykGlobalCameraSettings& other, const VykCamera* producer) const;

private:
    // The camera slot given, once the producer cameras are made.
    VykCamera* Made(VykCamera* const& slot) const
    {
        MakeProducerCameras();
        return slot;
    }
    // Whether the row's producer camera here and in other both still hold
    // what their set-up left, under the same names: a copy changes nothing.
    bool HoldsSameSetUpAs(const VykGlobalCameraSettings& other, int row) const;
    VykManager* GetCameraManager() const;
    // A new set of producer cameras, each set up on its node; the name of
    // the default camera and the viewing mode stay.
    void MakeProducerSet();
    // Registered on every camera and switcher held: drops the pointer to one
    // destroyed by someone else.
    static void ForgetAttribute(void* settings, const VykNodeAttribute* attribute);
    void Hold(VykNodeAttribute* attribute);
    static void LetGo(VykNodeAttribute* attribute);
    // The producer camera slot by its row in the set-up table (creation order).
    VykCamera*& ProducerCamera(int row);
    VykCamera* ProducerCamera(int row) const;
    // Notes the write stamps of the row's camera page, of the page of the
    // node the set-up placed and of their class pages, as the set-up just
    // left them.
    void NoteSetUpStamps(int row, const VykNode* node);

    static constexpr int kProducerCount = 7;
    // A restore leaves a camera or node whose page and class page kept these
    // stamps since its set-up as it is (0: none noted).
    struct SetUpStamps
    {
        uint64_t camera = 0;
        uint64_t cameraClass = 0;
        uint64_t node = 0;
        uint64_t nodeClass = 0;
    };

    VykScene* mScene = nullptr;
    VykString mDefaultCamera;
    int32_t mDefaultViewingMode = 0;
    VykCamera* mCameraProducerPerspective = nullptr;
    VykCamera* mCameraProducerFront = nullptr;
    VykCamera* mCameraProducerBack = nullptr;
    VykCamera* mCameraProducerLeft = nullptr;
    VykCamera* mCameraProducerRight = nullptr;
    VykCamera* mCameraProducerTop = nullptr;
    VykCamera* mCameraProducerBottom = nullptr;
    VykCameraSwitcher* mCameraSwitcher = nullptr;
    VykManager* mManager = nullptr;
    bool mProducersMade = false;
    SetUpStamps mSetUpStamps[kProducerCount];
};
