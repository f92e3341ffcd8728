// A group of an Ogawa archive: the ordered references to its children, read
// once when the archive opens the group. A default-made group is empty.
#pragma once

#include "components/alembic/ogawa/VykOgawaReference.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class VykOgawaGroup
{
public:
    VykOgawaGroup() = default;

    size_t ChildCount() const { return mChildren.size(); }
    // The child's reference; an empty group's reference when index is outside.
    VykOgawaReference Child(size_t index) const
    {
        return index < mChildren.size() ? mChildren[index] : VykOgawaReference();
    }
    bool IsChildGroup(size_t index) const { return index < mChildren.size() && mChildren[index].IsGroup(); }
    bool IsChildData(size_t index) const { return index < mChildren.size() && mChildren[index].IsData(); }
    // The group record's offset (0 for an empty group).
    uint64_t Position() const { return mPosition; }

private:
    friend class VykOgawaArchive;

    uint64_t mPosition = 0;
    std::vector<VykOgawaReference> mChildren;
};
