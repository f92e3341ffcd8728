// The passes of a VYK read over the scene after its sections: what older
// files and layouts stored differently is brought to the current form
// (producer cameras and the camera switcher stored as nodes, base layers,
// switcher keys, skeleton inherit types, trim regions, shapes, layered
// texture alphas, names made unique, lights, characters, constraint links,
// vertex-cache channels, producer camera positions).
#pragma once

class VykNativeReader7Impl;
class VykScene;

class VykSceneFixupPasses
{
public:
    explicit VykSceneFixupPasses(VykNativeReader7Impl& records) : mRecords(records) {}

    // Every pass over the nodes and geometries of the target, in order; the
    // end of a read that filled the target.
    void RunNodeFixups(VykScene* target);
    // Producer cameras and switchers stored as nodes go to the scene's
    // camera settings; the cameras' nodes are destroyed.
    void FixProducerCamerasAndSwitcher(VykScene* target);
    // Each curve node driving one property takes the transform kind it names.
    void DetectCurveNodeKinds(VykScene* target);
    // The switcher's keys from the file's camera order to the scene's.
    void RemapSwitcherCameraIndices(VykScene* target);

private:
    void AddBaseLayers(VykScene* target);
    void FixProducerCameraPositions(VykScene* target);
    void FixLayeredTextureAlphas(VykScene* target);
    void FixLightsAndCharactersUpTo7200(VykScene* target);
    void TurnConstraintLinksUpTo7400(VykScene* target);

    VykNativeReader7Impl& mRecords;
};
