/*
 * Implements the abstract readers on top of an Ogawa archive. Opening an archive reads its root
 * and top object; objects and properties below are opened when first asked for and then kept in
 * slots. Making an object reads its child headers and its whole top compound header block, while
 * making a compound reads only its property headers. Each reader is owned by the one above it and
 * refers back to the archive, whose single mutex guards the slots.
 */
#include "components/alembic/coreogawa/VykAbcOgawaReaders.h"

#include "components/alembic/coreogawa/VykAbcOgawaBlocks.h"
#include "components/alembic/coreogawa/VykAbcOgawaObject.h"
#include "components/alembic/coreogawa/VykAbcOgawaRoot.h"
#include "components/alembic/coreogawa/VykAbcOgawaSamples.h"
#include "components/alembic/ogawa/VykOgawaArchive.h"
#include "vyksdk/foundation/VykStatus.h"

#include <mutex>

namespace vyk_abc_ogawa_readers_detail {

// Declared ahead because the compound reader refers to both; methods that need the full types are
// defined after all the classes.
class ArchiveReader;
class ObjectReader;

// A reader made on first use and kept; made records that the attempt was
// done, so a damaged group is not opened a second time.
template <typename T>
struct Slot {
    bool made = false;
    std::unique_ptr<T> reader;
};

class CompoundReader final : public VykAbcCompoundReader
{
public:
    // Reads the compound's headers from its group (the property groups, then
    // the header block); null when they are damaged.
    static std::unique_ptr<CompoundReader> Make(ArchiveReader& archive, ObjectReader& object, CompoundReader* parent,
                                                VykAbcPropertyHeader header, VykOgawaGroup group, int depth);

    const VykAbcPropertyHeader& GetHeader() const override { return mHeader; }
    VykAbcObjectReader& GetObject() const override;
    VykAbcCompoundReader* GetParent() const override { return mParent; }
    size_t GetPropertyCount() const override { return mChildren.size(); }
    const VykAbcPropertyHeader* GetPropertyHeader(size_t index) const override
    {
        return index < mChildren.size() ? &mChildren[index] : nullptr;
    }
    size_t FindProperty(const std::string& name) const override;
    VykAbcCompoundReader* GetCompound(size_t index) override;
    VykAbcScalarReader* GetScalar(size_t index) override;
    VykAbcArrayReader* GetArray(size_t index) override;

private:
    // Private because it leaves the header, group and slots unset: Make fills them and hands out
    // only a finished reader.
    CompoundReader(ArchiveReader& archive, ObjectReader& object, CompoundReader* parent, int depth)
        : mArchive(archive), mObject(object), mParent(parent), mDepth(depth)
    {
    }
    VykAbcPropertyReader* Child(size_t index, VykAbcPropertyType type);

    ArchiveReader& mArchive;
    ObjectReader& mObject;
    CompoundReader* mParent;
    int mDepth;
    VykAbcPropertyHeader mHeader;
    VykOgawaGroup mGroup;
    // Must not change size after Make, since the sampled readers in mSlots hold references to
    // these headers. Being declared before mSlots, it is also destroyed after them.
    std::vector<VykAbcPropertyHeader> mChildren;
    std::vector<Slot<VykAbcPropertyReader>> mSlots;
};

// One class serves scalars and arrays: Base is the abstract reader it implements, and ReadSample
// picks its function by that type.
template <typename Base>
class SampledReader final : public Base
{
public:
    SampledReader(ArchiveReader& archive, CompoundReader& parent, const VykAbcPropertyHeader& header,
                  VykOgawaGroup group)
        : mArchive(archive), mParent(parent), mHeader(header), mGroup(std::move(group))
    {
    }
    const VykAbcPropertyHeader& GetHeader() const override { return mHeader; }
    VykAbcObjectReader& GetObject() const override { return mParent.GetObject(); }
    VykAbcCompoundReader* GetParent() const override { return &mParent; }
    bool ReadSample(uint64_t index, VykAbcSample& out, VykStatus* status) const override;

private:
    ArchiveReader& mArchive;
    CompoundReader& mParent;
    // Refers to the entry in the parent's mChildren and is not a copy. The parent owns both that
    // entry and this reader, so the reference holds.
    const VykAbcPropertyHeader& mHeader;
    VykOgawaGroup mGroup;
};

class ObjectReader final : public VykAbcObjectReader
{
public:
    // Reads the object's child headers and top compound; null when damaged.
    // header (kept by the caller) lives as long as the archive.
    static std::unique_ptr<ObjectReader> Make(ArchiveReader& archive, ObjectReader* parent,
                                              const VykAbcObjectHeader& header, VykOgawaGroup group, int depth,
                                              VykStatus* status);

    const VykAbcObjectHeader& GetHeader() const override { return *mHeader; }
    VykAbcArchiveReader& GetArchive() const override;
    VykAbcObjectReader* GetParent() const override { return mParent; }
    int GetDepth() const override { return mDepth; }
    size_t GetChildCount() const override { return mChildren.size(); }
    const VykAbcObjectHeader* GetChildHeader(size_t index) const override
    {
        return index < mChildren.size() ? &mChildren[index] : nullptr;
    }
    size_t FindChild(const std::string& name) const override;
    VykAbcObjectReader* GetChild(size_t index) override;
    VykAbcCompoundReader* GetProperties() override { return mProperties.get(); }

private:
    ObjectReader(ArchiveReader& archive, ObjectReader* parent, int depth)
        : mArchive(archive), mParent(parent), mDepth(depth)
    {
    }

    ArchiveReader& mArchive;
    ObjectReader* mParent;
    int mDepth;
    // Points at the entry in the parent's mChildren or, for the top object, at the archive's
    // mTopHeader. It is null only until Make has set it.
    const VykAbcObjectHeader* mHeader = nullptr;
    VykOgawaGroup mGroup;
    // Must stay in place after Make, because each child object keeps a pointer to its header here.
    std::vector<VykAbcObjectHeader> mChildren;
    std::vector<Slot<ObjectReader>> mSlots;
    std::unique_ptr<CompoundReader> mProperties;
};

class ArchiveReader final : public VykAbcArchiveReader
{
public:
    ArchiveReader(std::unique_ptr<VykOgawaArchive> ogawa, std::string name)
        : mOgawa(std::move(ogawa)), mName(std::move(name))
    {
    }
    // Must succeed before the archive is handed out, as GetTop returns null until then. It is
    // apart from the constructor so that a failure can be returned with a status.
    bool Open(VykStatus* status);

    const std::string& GetName() const override { return mName; }
    const VykAbcMetadata& GetMetadata() const override { return mRoot.archiveMetadata; }
    int32_t GetLibraryVersion() const override { return mRoot.libraryVersion; }
    size_t GetTimeSamplingCount() const override { return mRoot.samplings.size(); }
    const VykAbcTimeSampling* GetTimeSampling(size_t index) const override
    {
        return index < mRoot.samplings.size() ? &mRoot.samplings[index] : nullptr;
    }
    uint64_t GetMaxSamples(size_t index) const override
    {
        return index < mRoot.maxSamples.size() ? mRoot.maxSamples[index] : 0;
    }
    VykAbcObjectReader* GetTop() override { return mTop.get(); }

    VykOgawaArchive& Ogawa() { return *mOgawa; }
    const VykAbcOgawaMetadataTable& IndexedMetadata() const { return mRoot.metadataTable; }
    // Guards the readers made on first use.
    std::mutex& Lock() { return mLock; }

private:
    // Declared before mTop and so destroyed after it, which keeps the Ogawa archive alive until
    // every reader is gone.
    std::unique_ptr<VykOgawaArchive> mOgawa;
    std::string mName;
    VykAbcOgawaRoot mRoot;
    // The top object has no parent to keep its header, so the archive keeps it here.
    VykAbcObjectHeader mTopHeader;
    std::unique_ptr<ObjectReader> mTop;
    std::mutex mLock;
};

bool ArchiveReader::Open(VykStatus* status)
{
    // The root has to be read first: parsing headers needs the metadata table and the number of
    // samplings that it fills in.
    if (!VykAbcOgawaReadRoot(*mOgawa, mRoot, status))
        return false;
    mTopHeader.name = "ABC";
    // The header parser tests for this exact name to build the paths of the top object's children.
    mTopHeader.fullName = "/";
    mTopHeader.metadata = mRoot.archiveMetadata;
    mTop = ObjectReader::Make(*this, nullptr, mTopHeader, mRoot.topObject, 0, status);
    return mTop != nullptr;
}

std::unique_ptr<ObjectReader> ObjectReader::Make(ArchiveReader& archive, ObjectReader* parent,
                                                 const VykAbcObjectHeader& header, VykOgawaGroup group, int depth,
                                                 VykStatus* status)
{
    // Held by a unique_ptr from the start, so every early return frees the half-made object.
    std::unique_ptr<ObjectReader> object(new ObjectReader(archive, parent, depth));
    if (!VykAbcOgawaReadChildHeaders(archive.Ogawa(), group, header.fullName, archive.IndexedMetadata(),
                                     object->mChildren, status))
        return nullptr;
    VykOgawaGroup properties;
    if (!archive.Ogawa().OpenGroup(group, kVykAbcOgawaObjectProperties, properties, status))
        return nullptr;
    object->mHeader = &header;
    // Moved only now, because both calls above still read from group.
    object->mGroup = std::move(group);
    object->mSlots.resize(object->mChildren.size());
    // The compound stores a reference to the object. That stays valid when the unique_ptr is
    // returned, since only the pointer moves and not the object.
    object->mProperties =
        CompoundReader::Make(archive, *object, nullptr, VykAbcPropertyHeader(), std::move(properties), 0);
    // CompoundReader::Make takes no status, so the failure is reported here.
    if (!object->mProperties) {
        if (status)
            status->SetCodeMessage(VykStatus::InvalidFile, "The properties of object \"%s\" are damaged",
                                   header.fullName.c_str());
        return nullptr;
    }
    return object;
}

VykAbcArchiveReader& ObjectReader::GetArchive() const
{
    return mArchive;
}

// Linear in the number of children. The first match is the only one, since the header parser
// refuses duplicate names.
size_t ObjectReader::FindChild(const std::string& name) const
{
    for (size_t i = 0; i < mChildren.size(); ++i)
        if (mChildren[i].name == name)
            return i;
    return mChildren.size();
}

VykAbcObjectReader* ObjectReader::GetChild(size_t index)
{
    if (index >= mChildren.size())
        return nullptr;
    // Held while the child is opened and parsed, so that two threads asking for the same child
    // share one reader. The mutex is not recursive, so nothing called from here may use GetChild
    // or a compound's getters.
    std::lock_guard<std::mutex> hold(mArchive.Lock());
    Slot<ObjectReader>& slot = mSlots[index];
    if (!slot.made) {
        slot.made = true;
        VykOgawaGroup group;
        // The limit is tested on this object's depth, so the deepest child made lies at
        // kVykAbcOgawaMaxDepth itself. Past it the slot stays empty and the caller gets null.
        if (mDepth < kVykAbcOgawaMaxDepth
            && mArchive.Ogawa().OpenGroup(mGroup, VykAbcOgawaChildObjectPosition(index), group, nullptr))
            slot.reader = Make(mArchive, this, mChildren[index], std::move(group), mDepth + 1, nullptr);
    }
    return slot.reader.get();
}

std::unique_ptr<CompoundReader> CompoundReader::Make(ArchiveReader& archive, ObjectReader& object,
                                                     CompoundReader* parent, VykAbcPropertyHeader header,
                                                     VykOgawaGroup group, int depth)
{
    std::unique_ptr<CompoundReader> compound(new CompoundReader(archive, object, parent, depth));
    const size_t count = group.ChildCount();
    // A group without children is a compound without properties and needs no header block.
    // Otherwise the last child is that block: 4 children mean 3 property groups and exactly 3
    // headers.
    if (count > 0) {
        VykOgawaData data;
        std::string block;
        if (!group.IsChildData(count - 1) || !archive.Ogawa().OpenData(group, count - 1, data, nullptr)
            || !VykAbcOgawaReadBlock(data, block)
            || !VykAbcOgawaParsePropertyHeaders(block, archive.IndexedMetadata(), archive.GetTimeSamplingCount(),
                                                compound->mChildren)
            || compound->mChildren.size() != count - 1)
            return nullptr;
        // Checked for all properties now, so one misplaced child fails the whole compound.
        // Property i sits at position i, without the offset of 1 that child objects have.
        for (size_t i = 0; i + 1 < count; ++i)
            if (!group.IsChildGroup(i))
                return nullptr;
    }
    // A compound keeps its own header, because the top compound's is a temporary with no parent to
    // hold it.
    compound->mHeader = std::move(header);
    compound->mGroup = std::move(group);
    compound->mSlots.resize(compound->mChildren.size());
    return compound;
}

VykAbcObjectReader& CompoundReader::GetObject() const
{
    return mObject;
}

size_t CompoundReader::FindProperty(const std::string& name) const
{
    for (size_t i = 0; i < mChildren.size(); ++i)
        if (mChildren[i].name == name)
            return i;
    return mChildren.size();
}

// The common path of the three getters: checks the index and type, then makes the reader once and
// keeps it in its slot. The type test is also what makes the getters' casts correct.
VykAbcPropertyReader* CompoundReader::Child(size_t index, VykAbcPropertyType type)
{
    // Needs no lock, as the headers do not change once the compound is made.
    if (index >= mChildren.size() || mChildren[index].type != type)
        return nullptr;
    std::lock_guard<std::mutex> hold(mArchive.Lock());
    Slot<VykAbcPropertyReader>& slot = mSlots[index];
    if (slot.made)
        return slot.reader.get();
    // Set before the attempt, so each way out below that makes no reader leaves a slot that gives
    // null from then on.
    slot.made = true;
    const VykAbcPropertyHeader& header = mChildren[index];
    VykOgawaGroup group;
    if (mDepth >= kVykAbcOgawaMaxDepth || !mArchive.Ogawa().OpenGroup(mGroup, index, group, nullptr))
        return nullptr;
    if (type == VykAbcPropertyType::Compound) {
        // The nested compound gets a copy of the header and this compound as its parent. Its depth
        // counts compounds only and starts again at 0 for each object.
        slot.reader = Make(mArchive, mObject, this, header, std::move(group), mDepth + 1);
    } else if (VykAbcOgawaHasStoredSamples(group, header)) {
        // Both sampled readers are given the header inside mChildren, not a copy, which is why
        // that vector has to stay as it is.
        if (type == VykAbcPropertyType::Scalar)
            slot.reader =
                std::make_unique<SampledReader<VykAbcScalarReader>>(mArchive, *this, header, std::move(group));
        else
            slot.reader =
                std::make_unique<SampledReader<VykAbcArrayReader>>(mArchive, *this, header, std::move(group));
    }
    return slot.reader.get();
}

VykAbcCompoundReader* CompoundReader::GetCompound(size_t index)
{
    // The cast goes down from the common property type; Child returns a reader only when the
    // header has the type asked for, and it chose the class by that type.
    return static_cast<VykAbcCompoundReader*>(Child(index, VykAbcPropertyType::Compound));
}

VykAbcScalarReader* CompoundReader::GetScalar(size_t index)
{
    return static_cast<VykAbcScalarReader*>(Child(index, VykAbcPropertyType::Scalar));
}

VykAbcArrayReader* CompoundReader::GetArray(size_t index)
{
    return static_cast<VykAbcArrayReader*>(Child(index, VykAbcPropertyType::Array));
}

template <typename Base>
bool SampledReader<Base>::ReadSample(uint64_t index, VykAbcSample& out, VykStatus* status) const
{
    // The choice is made at compile time from Base, so each instance contains one call. No lock is
    // taken, because no slot is touched.
    if constexpr (std::is_same_v<Base, VykAbcScalarReader>)
        return VykAbcOgawaReadScalarSample(mArchive.Ogawa(), mGroup, mHeader, index, out, status);
    else
        return VykAbcOgawaReadArraySample(mArchive.Ogawa(), mGroup, mHeader, index, out, status);
}

} // namespace vyk_abc_ogawa_readers_detail

std::shared_ptr<VykAbcArchiveReader> VykAbcOgawaOpenArchive(std::unique_ptr<VykOgawaByteSource> source,
                                                            const std::string& name, VykStatus* status)
{
    // The source is handed over here, so the caller no longer has it even when opening fails.
    std::unique_ptr<VykOgawaArchive> ogawa = VykOgawaArchive::Open(std::move(source), status);
    if (!ogawa)
        return nullptr;
    // This pointer owns the archive reader and, through it, every object and property reader. The
    // caller must keep it for as long as any of those is in use.
    auto archive = std::make_shared<vyk_abc_ogawa_readers_detail::ArchiveReader>(std::move(ogawa), name);
    // On failure the shared pointer is dropped on return, which also frees the Ogawa archive it
    // took over.
    if (!archive->Open(status))
        return nullptr;
    return archive;
}
