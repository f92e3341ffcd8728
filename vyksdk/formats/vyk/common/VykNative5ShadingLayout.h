// The layout keeps textures in texture layer elements only: while a
// VykNative5TextureLayout lives, the textures the scene's materials carry sit
// in texture layer elements of the geometries that use those materials (the
// material converter's move), and the destructor puts the scene back as it
// was: the same layers and elements, the same material connections.
#pragma once

#include <vector>

class VykGeometry;
class VykLayerElement;
class VykObject;
class VykScene;
class VykSurfaceMaterial;

class VykNative5TextureLayout
{
public:
    explicit VykNative5TextureLayout(VykScene* scene);
    ~VykNative5TextureLayout();
    VykNative5TextureLayout(const VykNative5TextureLayout&) = delete;
    VykNative5TextureLayout& operator=(const VykNative5TextureLayout&) = delete;

    // Whether the textures were moved (some material carried one).
    bool Moved() const { return mMoved; }

private:
    struct ChannelSources
    {
        VykSurfaceMaterial* material;
        int channel;
        std::vector<VykObject*> sources;
    };
    struct GeometrySlots
    {
        VykGeometry* geometry;
        int layerCount;
        // Per layer, the UV then the texture element of each texture channel.
        std::vector<VykLayerElement*> slots;
    };

    VykScene* mScene = nullptr;
    bool mMoved = false;
    std::vector<ChannelSources> mConnections;
    std::vector<GeometrySlots> mGeometries;
};
