// Object handles under the names archive callers use. A handle keeps its
// archive open and remembers the path it was reached by, so an instance (an
// object standing for another one) shows its target's properties and
// children under its own name and full name. Instances whose path leads back
// to themselves or to an ancestor are not valid.
#pragma once

#include "components/alembic/abc/VykAbcProperties.h"
#include "components/alembic/core/VykAbcReaders.h"

#include <memory>
#include <string>

namespace vykabc {

class IArchive;

class IObject
{
public:
    IObject() = default;
    // The object of reader as it is stored (no instance path).
    IObject(std::shared_ptr<VykAbcArchiveReader> archive, VykAbcObjectReader* reader);

    bool valid() const { return mReader != nullptr; }
    explicit operator bool() const { return valid(); }

    // The name and full name the object was reached by.
    const std::string& getName() const { return mName; }
    const std::string& getFullName() const { return mFullName; }
    // For an instance, its own full name (as getFullName).
    const std::string& getInstanceFullName() const { return mFullName; }
    // The stored header of the object read (an instance's target's header);
    // a default header when not valid.
    const VykAbcObjectHeader& getHeader() const;
    const VykAbcMetadata& getMetaData() const { return getHeader().metadata; }

    IArchive getArchive() const;
    // The object this one was reached from; not valid for the top object.
    IObject getParent() const;
    size_t getNumChildren() const { return mReader ? mReader->GetChildCount() : 0; }
    // Null for an index out of range or a missing name.
    const VykAbcObjectHeader* getChildHeader(size_t index) const;
    const VykAbcObjectHeader* getChildHeader(const std::string& name) const;
    IObject getChild(size_t index) const;
    IObject getChild(const std::string& name) const;
    ICompoundProperty getProperties() const;

    // The reader behind the handle (an instance's target's); null when not valid.
    VykAbcObjectReader* getPtr() const { return mReader; }
    const std::shared_ptr<VykAbcArchiveReader>& getArchivePtr() const { return mArchive; }

    bool isInstanceRoot() const { return mInstanceRoot; }
    bool isInstanceDescendant() const { return mInstanceRoot || mInstanceDescendant; }
    // The full name of an instance's target; empty for other objects.
    const std::string& instanceSourcePath() const { return mSourcePath; }

private:
    std::shared_ptr<VykAbcArchiveReader> mArchive;
    VykAbcObjectReader* mReader = nullptr;
    std::string mName;
    std::string mFullName;
    // The handle this one was reached from, when reached through getChild.
    std::shared_ptr<const IObject> mParent;
    bool mInstanceRoot = false;
    bool mInstanceDescendant = false;
    std::string mSourcePath;
};

} // namespace vykabc
