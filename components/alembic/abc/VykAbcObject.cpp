/*
 * Walks the object tree through handles and replaces each instance by its target. The work happens
 * in getChild: it records the path and parent the child was reached by, then asks Resolve for the
 * target's reader if the child is an instance. A handle's reader may therefore sit elsewhere in
 * the archive than its full name says. Stored parents come from readers and reached parents from
 * handles, and both are needed to refuse cycles.
 */
#include "components/alembic/abc/VykAbcObject.h"

#include "components/alembic/abc/VykAbcArchive.h"

namespace vykabc {

namespace vyk_abc_object_detail {

// Bounds on resolving an instance: path length, and objects visited along
// all the paths followed (instances met on the way included).
constexpr size_t kMaxSourcePath = 65536;
// One budget covers a whole resolve, recursion included, because steps is passed by reference.
// Each instance followed and each path name costs one, so an instance of "/a/b/c" uses four.
constexpr int kMaxResolveSteps = 4096;

const VykAbcObjectHeader& EmptyHeader()
{
    static const VykAbcObjectHeader kEmpty;
    return kEmpty;
}

bool IsInstance(const VykAbcObjectHeader& header)
{
    // Only the exact text "1" marks an instance; "true" would not.
    return header.metadata.Get("isInstance") == "1";
}

// The ".instanceSource" text of an instance object; false when missing.
bool ReadSourcePath(VykAbcObjectReader& object, std::string& out)
{
    VykAbcCompoundReader* properties = object.GetProperties();
    // The index is not tested here: a failed search is caught by the null header test, which
    // relies on GetPropertyHeader returning null for it.
    const size_t index = properties->FindProperty(".instanceSource");
    const VykAbcPropertyHeader* header = properties->GetPropertyHeader(index);
    if (!header || !header->IsScalar() || header->dataType.pod != VykAbcPod::String || header->dataType.extent != 1)
        return false;
    VykAbcScalarReader* scalar = properties->GetScalar(index);
    VykAbcSample sample;
    // The count is tested before strings[0] is touched, and the length limit bounds the path that
    // Resolve has to split.
    if (!scalar || !scalar->ReadSample(0, sample, nullptr) || sample.strings.size() != 1
        || sample.strings[0].size() > kMaxSourcePath)
        return false;
    out = sample.strings[0];
    return true;
}

// The object an instance stands for, following instances met along its path
// and at its end; null when a path is damaged or the steps run out (which an
// instance cycle always makes them do).
VykAbcObjectReader* Resolve(VykAbcArchiveReader& archive, VykAbcObjectReader& instance, int& steps)
{
    // Each round replaces an instance by the object its path names. If A stands for B and B for
    // the ordinary object C, two rounds run and C is returned.
    VykAbcObjectReader* current = &instance;
    while (IsInstance(current->GetHeader())) {
        std::string path;
        if (--steps < 0 || !ReadSourcePath(*current, path))
            return nullptr;
        // Paths start at the top object, with or without a leading slash. Empty pieces are
        // skipped, so "/a//b" and "a/b" lead to the same object.
        VykAbcObjectReader* object = archive.GetTop();
        size_t start = 0;
        while (object && start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos)
                end = path.size();
            if (end > start) {
                if (--steps < 0)
                    return nullptr;
                const size_t child = object->FindChild(path.substr(start, end - start));
                object = object->GetChild(child);
                // An instance in the middle of a path must be resolved at once, because the next
                // name is looked up among its target's children. One at the very end is left to
                // the outer loop.
                if (object && IsInstance(object->GetHeader()) && end < path.size())
                    object = Resolve(archive, *object, steps);
            }
            start = end + 1;
        }
        // Catches an instance that names itself without using up the budget; longer cycles end
        // when steps runs out.
        if (!object || object == current)
            return nullptr;
        current = object;
    }
    return current;
}

} // namespace vyk_abc_object_detail

IObject::IObject(std::shared_ptr<VykAbcArchiveReader> archive, VykAbcObjectReader* reader)
{
    // Without both parts the handle stays in its default, invalid state, so callers may pass a
    // null reader, as getParent can.
    if (!archive || !reader)
        return;
    mArchive = std::move(archive);
    mReader = reader;
    mName = reader->GetHeader().name;
    mFullName = reader->GetHeader().fullName;
}

const VykAbcObjectHeader& IObject::getHeader() const
{
    return mReader ? mReader->GetHeader() : vyk_abc_object_detail::EmptyHeader();
}

IArchive IObject::getArchive() const
{
    return IArchive(mArchive);
}

IObject IObject::getParent() const
{
    // The remembered handle comes first. If "/inst" stands for "/src", the parent of "/inst/a" is
    // "/inst", whereas the reader's stored parent would be "/src".
    if (mParent)
        return *mParent;
    return mReader ? IObject(mArchive, mReader->GetParent()) : IObject();
}

const VykAbcObjectHeader* IObject::getChildHeader(size_t index) const
{
    return mReader ? mReader->GetChildHeader(index) : nullptr;
}

const VykAbcObjectHeader* IObject::getChildHeader(const std::string& name) const
{
    return mReader ? mReader->GetChildHeader(mReader->FindChild(name)) : nullptr;
}

IObject IObject::getChild(const std::string& name) const
{
    return mReader ? getChild(mReader->FindChild(name)) : IObject();
}

IObject IObject::getChild(size_t index) const
{
    using namespace vyk_abc_object_detail;
    const VykAbcObjectHeader* header = getChildHeader(index);
    VykAbcObjectReader* reader = header ? mReader->GetChild(index) : nullptr;
    if (!reader)
        return IObject();
    IObject child;
    child.mArchive = mArchive;
    child.mName = header->name;
    // The top's "/" is dropped before joining, so its child becomes "/a" and not "//a"; below
    // that, "/a" and "b" give "/a/b".
    child.mFullName = (mFullName == "/" ? std::string() : mFullName) + "/" + header->name;
    // The copy carries its own mParent link, so the whole chain of reached handles lives on after
    // the caller drops them.
    child.mParent = std::make_shared<const IObject>(*this);
    child.mInstanceDescendant = isInstanceDescendant();
    child.mReader = reader;
    if (!IsInstance(*header))
        return child;

    int steps = kMaxResolveSteps;
    // Stored parents alone would miss some cycles. Say "/A/i" stands for "/B" and "/B/j" for "/A":
    // A is not stored above j, but it is above "/A/i/j" as reached, so the second walk refuses it.
    // Otherwise a caller could descend without end.
    VykAbcObjectReader* target = Resolve(*mArchive, *reader, steps);
    // The target may be neither the instance nor anything above it, as
    // stored or as reached.
    for (const VykAbcObjectReader* above = reader; target && above; above = above->GetParent())
        if (above == target)
            target = nullptr;
    for (const IObject* above = this; target && above; above = above->mParent.get())
        if (above->mReader == target)
            target = nullptr;
    // A refused instance is still counted by getNumChildren and still has a child header, so loops
    // over children must test each handle.
    if (!target)
        return IObject();
    // Only the reader changes. The names set above keep the instance's path, so getName can differ
    // from getHeader().name.
    child.mReader = target;
    child.mInstanceRoot = true;
    child.mSourcePath = target->GetHeader().fullName;
    return child;
}

ICompoundProperty IObject::getProperties() const
{
    return mReader ? ICompoundProperty(mArchive, mReader->GetProperties()) : ICompoundProperty();
}

} // namespace vykabc
