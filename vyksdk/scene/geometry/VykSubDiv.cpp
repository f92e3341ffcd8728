/*
 * Holds mesh pointers indexed by level, plus two cached pointers for the base and the finest mesh.
 * Store puts a LevelWatch into the mesh's listener list; when the mesh is destroyed the watch
 * calls Forget, which clears the pointers to it. InitSubdivLevel has to come before the meshes are
 * set, because with a level count of 0 and an empty array the setters store nothing.
 */
#include "vyksdk/scene/geometry/VykSubDiv.h"

#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/kernel/VykListenerList.h"

#include <algorithm>

VYK_OBJECT_IMPLEMENT(VykSubDiv)

// A handler in the mesh's listener list that takes no event: the list owns it
// and destroys it with the mesh, which tells the surface to forget the mesh.
class VykSubDiv::LevelWatch : public VykEventHandler
{
public:
    LevelWatch(VykSubDiv* owner, VykMesh* mesh) : mOwner(owner), mMesh(mesh) {}
    ~LevelWatch() override
    {
        if (mOwner)
            mOwner->Forget(mMesh, this);
    }
    int32_t GetHandlerEventType() const override { return -1; }
    void FunctionCall(const VykEvent&) override {}

    VykSubDiv* mOwner;
    VykMesh* mMesh;
};

VykSubDiv::VykSubDiv(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

// Clearing mOwner first keeps the watch's destructor from calling Forget, which would erase from
// mWatches while this loop walks it.
VykSubDiv::~VykSubDiv()
{
    for (LevelWatch* watch : mWatches) {
        watch->mOwner = nullptr;
        delete watch;
    }
}

int32_t VykSubDiv::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::SubDiv);
}

void VykSubDiv::Construct(const VykObject* source)
{
    VykGeometry::Construct(source);
    mCurrentLevel = -1;
    mLevelCount = 0;
    mFirstSetting = 0;
    mSecondSetting = 3;
    mSmoothness = 3;
}

void VykSubDiv::Watch(VykMesh* mesh)
{
    if (!mesh)
        return;
    // One watch per mesh is enough even when it fills several levels, since Forget clears every
    // slot that holds it.
    for (const LevelWatch* watch : mWatches) {
        if (watch->mMesh == mesh)
            return;
    }
    auto* watch = new LevelWatch(this, mesh);
    mWatches.push_back(watch);
    mesh->GetListeners().Add(watch);
}

// Runs while the mesh is being destroyed, so the pointer is only compared and never dereferenced.
void VykSubDiv::Forget(VykMesh* mesh, LevelWatch* watch)
{
    mWatches.erase(std::remove(mWatches.begin(), mWatches.end(), watch), mWatches.end());
    for (VykMesh*& level : mLevels) {
        if (level == mesh)
            level = nullptr;
    }
    if (mBaseMesh == mesh)
        mBaseMesh = nullptr;
    if (mFinestMesh == mesh)
        mFinestMesh = nullptr;
}

// An index outside the array gives null, which covers the index -1 that a level count of 0 leads
// to for the finest mesh.
VykMesh* VykSubDiv::Entry(int index) const
{
    return index >= 0 && index < mLevels.GetCount() ? mLevels[index] : nullptr;
}

void VykSubDiv::Store(int index, VykMesh* mesh)
{
    if (index < 0)
        return;
    if (index >= mLevels.GetCount())
        mLevels.Resize(index + 1);
    mLevels[index] = mesh;
    Watch(mesh);
}

void VykSubDiv::InitSubdivLevel(int levelCount, int firstSetting, int secondSetting)
{
    mLevelCount = levelCount;
    mFirstSetting = firstSetting;
    mSecondSetting = secondSetting;
    mLevels.Resize(levelCount > 0 ? levelCount : 0);
    // No entries: no base or finest mesh.
    mBaseMesh = Entry(0);
    mFinestMesh = Entry(levelCount - 1);
}

bool VykSubDiv::SetBaseMesh(VykMesh* mesh)
{
    if (mLevels.GetCount() > 0 || mLevelCount > 0)
        Store(0, mesh);
    mBaseMesh = Entry(0);
    return true;
}

bool VykSubDiv::SetFinestMesh(VykMesh* mesh)
{
    if (mLevelCount > 0)
        Store(mLevelCount - 1, mesh);
    mFinestMesh = Entry(mLevelCount - 1);
    return true;
}

void VykSubDiv::SetMesh(int level, VykMesh* mesh)
{
    if (level >= mLevelCount)
        return;
    Store(level, mesh);
    mCurrentLevel = level;
}

// Level 0 is left to GetBaseMesh: with a count of 3, levels 1 and 2 are answered here.
VykMesh* VykSubDiv::GetMesh(int level) const
{
    return level >= 1 && level < mLevelCount ? Entry(level) : nullptr;
}

VykMesh* VykSubDiv::GetBaseMesh() const
{
    return Entry(0);
}

VykMesh* VykSubDiv::GetFinestMesh() const
{
    return Entry(mLevelCount - 1);
}

// The cached mFinestMesh serves only as the switch here; the mesh returned is read from the level
// array.
VykMesh* VykSubDiv::GetFinestOrBaseMesh() const
{
    return mFinestMesh ? Entry(mLevelCount - 1) : Entry(0);
}
