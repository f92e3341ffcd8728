// The property block of the older layouts' object records: every saved
// property of the object, then those of a node's inline attribute.
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykPropertyPage.h"

bool VykNativeWriter7Impl::WriteVersion6PropertyBlock(VykObject* object)
{
    VykObject* referenceSource = object->GetReferenceSource();
    const VykProperty sourceRoot = referenceSource ? referenceSource->GetRootProperty() : VykProperty();
    // A node's attribute whose record is the node's own travels in its block.
    VykObject* attribute = nullptr;
    if (object->GetClassId().Is(VykNode::ClassId)) {
        VykNodeAttribute* first = static_cast<VykNode*>(object)->GetNodeAttribute();
        if (first && first != object && !IsSeparateGeometry(first))
            attribute = first;
    }
    VykFieldIO& io = *fieldIO;
    const bool encoded = io.IsBinary();
    VykPre7PropertyRecords& records = layout.propertyRecords;
    io.BeginWriteField(layout.PropertyBlockName());
    io.BeginWriteBlock();
    for (VykObject* owner : {object, attribute}) {
        if (!owner)
            continue;
        const bool attributeEntry = owner == attribute;
        // The walk by descendants of the root, in id order, each entry's
        // parent at hand.
        VykPropertyPage* page = owner->GetRootProperty().GetHandle().GetPage();
        VykPageEntry* entry = nullptr;
        for (int id = page ? page->GetNextId(0, &entry) : -1; id != -1; id = page->GetNextId(id, &entry)) {
            const int parentId = entry->parentId;
            if (parentId == -1)
                continue;
            const VykProperty property(VykPropertyHandle(page, id));
            const uint32_t flags = property.GetFlags();
            if (flags & eVykPropertyNotSavable)
                continue;
            if (referenceSource && owner == object) {
                const VykProperty same =
                    sourceRoot.FindHierarchical(property.GetHierarchicalName().Buffer(), "|", true);
                if (same.IsValid() && same.CompareValue(property))
                    continue;
            }
            // A node's pivot or limit value handed over in place of the
            // property's own is written by the generic writer, and written
            // even where the property inherits.
            const bool ownValue = WritesOwnValue(property);
            if (layout.skipInherited && property.GetValueInheritType() == 1 && ownValue)
                continue;
            // Properties below another one carry their path: the generic writer.
            if (encoded && parentId == 0 && ownValue &&
                records.Add(io, property, flags, attributeEntry, layout.properties70))
                continue;
            records.Flush(io);
            WriteProperty(property, attributeEntry);
        }
    }
    records.Flush(io);
    io.EndWriteBlockAndField();
    return true;
}
