// A subdivision surface: one mesh per level, from the base mesh (level 0) to
// the finest, with the level shown and a display smoothness. The meshes are
// separate objects; the surface only points at them and forgets a mesh when it
// is destroyed.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <vector>

class VykMesh;

class VykSubDiv : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykSubDiv, VykGeometry)

    int32_t GetAttributeType() const override;
    void Construct(const VykObject* source) override;

    // Stores the three values and sizes the level array to exactly the level
    // count (new entries null); base and finest are its first and last entries,
    // none for a count of 0 or less.
    void InitSubdivLevel(int levelCount, int firstSetting = 0, int secondSetting = 3);
    bool SetBaseMesh(VykMesh* mesh);
    bool SetFinestMesh(VykMesh* mesh);
    // Nothing at level count or above; below it the level becomes current
    // (a negative one stores nothing).
    void SetMesh(int level, VykMesh* mesh);
    // Levels 1 to count - 1 only; null otherwise.
    VykMesh* GetMesh(int level) const;
    VykMesh* GetBaseMesh() const;
    VykMesh* GetFinestMesh() const;
    // The finest mesh once one was set, else the base mesh.
    VykMesh* GetFinestOrBaseMesh() const;
    int GetLevelCount() const { return mLevelCount; }
    int GetCurrentLevel() const { return mCurrentLevel; }
    void SetCurrentLevel(int level) { mCurrentLevel = level; }
    int GetSmoothness() const { return mSmoothness; }
    void SetSmoothness(int smoothness) { mSmoothness = smoothness; }
    int GetFirstSetting() const { return mFirstSetting; }
    void SetFirstSetting(int value) { mFirstSetting = value; }
    int GetSecondSetting() const { return mSecondSetting; }
    void SetSecondSetting(int value) { mSecondSetting = value; }

protected:
    VykSubDiv(VykManager* manager, const char* name);
    ~VykSubDiv() override;

private:
    class LevelWatch;
    // Watches the mesh so that its destruction clears every slot holding it.
    void Watch(VykMesh* mesh);
    void Forget(VykMesh* mesh, LevelWatch* watch);
    VykMesh* Entry(int index) const;
    // Stores at index, growing the array to index + 1 when shorter.
    void Store(int index, VykMesh* mesh);

    VykArray<VykMesh*> mLevels;
    VykMesh* mBaseMesh = nullptr;
    VykMesh* mFinestMesh = nullptr;
    int32_t mCurrentLevel = -1;
    int32_t mLevelCount = 0;
    int32_t mFirstSetting = 0;
    int32_t mSecondSetting = 3;
    int32_t mSmoothness = 3;
    std::vector<LevelWatch*> mWatches;
};
