// The "Definitions" section: the object type names and the property
// templates, and what each template gives the objects of its class.
#include "vyksdk/formats/vyk/v7/VykDefinitionRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

#include <algorithm>

// The templates were taken out of the manager's registry when they were read, so they are
// destroyed here through the map that kept them.
void VykDefinitionRecordReader::DestroyTemplates()
{
    for (auto& entry : mTemplates) {
        if (entry.second)
            entry.second->Destroy();
    }
    mTemplates.clear();
    // The entries are keyed by template address and hold properties of the templates; kept any
    // longer, they could be found for a new template at the same address.
    mTemplateEntries.clear();
}

// Takes one "ObjectType" record at a time: its name goes into typeNames, then each
// "PropertyTemplate" in its block becomes an object that ApplyPropertyTemplate later copies from.
// A missing section or block counts as success.
bool VykDefinitionRecordReader::ReadDefinitions(VykDocument*, std::vector<VykString>& typeNames)
{
    VykFieldIO& io = *mRecords.fieldIO;
    VykManager* manager = mRecords.manager;
    if (!io.BeginReadField("Definitions"))
        return true;
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return true;
    }
    io.ReadIntField("Version", 100);
    const int32_t types = io.GetFieldInstanceCount("ObjectType");
    for (int32_t i = 0; i < types; ++i) {
        if (!io.BeginReadFieldInstance("ObjectType", i))
            continue;
        VykString typeName = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        // Renamed before the search for known names, so that "Constraint" and "Character" in one
        // file give a single entry.
        if (typeName == "Character")
            typeName = "Constraint";
        const bool known = std::find(typeNames.begin(), typeNames.end(), typeName) != typeNames.end();
        // A name already listed, by an earlier record or by the caller, is skipped together with
        // the templates in its block.
        if (known || typeName.IsEmpty()) {
            io.EndReadField();
            continue;
        }
        typeNames.push_back(typeName);
        if (io.BeginReadBlock()) {
            const int32_t templateCount = io.GetFieldInstanceCount("PropertyTemplate");
            for (int32_t t = 0; t < templateCount; ++t) {
                if (!io.BeginReadFieldInstance("PropertyTemplate", t))
                    continue;
                const VykString className = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
                const VykClassId classId = manager ? manager->FindClass(className.Buffer()) : VykClassId();
                // The block is begun last in the test, so it is opened only for a known class and
                // its end below always has a matching begin.
                if (classId.IsValid() && io.BeginReadBlock()) {
                    VykString objectName = className;
                    objectName += "_TemplateObject";
                    VykObject* object = manager->CreateObject(classId, objectName.Buffer());
                    if (object) {
                        // The template lives outside the manager's registry:
                        // it is no object of any document.
                        manager->UnregisterObject(object);
                        // A VYK 6 template without property block is dropped.
                        const bool read = mRecords.propertyBlocks.ReadPropertyBlock(object);
                        // The first template of a class stays: emplace fails for a second one,
                        // which is destroyed. A template dropped for its missing block never
                        // reaches the map, because the test stops before emplace.
                        if ((mRecords.layout.templatesNeedBlock && !read) ||
                            !mTemplates.emplace(classId.GetClassInfo(), object).second)
                            object->Destroy();
                    }
                    io.EndReadBlock();
                }
                io.EndReadField();
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    io.EndReadField();
    return true;
}

// Lists what a template has of its own on the first call and returns the kept list afterwards,
// also when it is empty. The reference stays valid while templates are added, since a std::map
// does not move its elements.
const std::vector<VykDefinitionRecordReader::TemplateEntry>& VykDefinitionRecordReader::GetTemplateEntries(
    const VykObject* templateObject)
{
    const auto known = mTemplateEntries.find(templateObject);
    if (known != mTemplateEntries.end())
        return known->second;
    std::vector<TemplateEntry>& entries = mTemplateEntries[templateObject];
    // Bits 0 to 22 are looked at; a modified flag above them would not reach the objects.
    constexpr uint32_t kFlagBits = 23;
    const VykProperty templateRoot = templateObject->GetRootProperty();
    for (VykProperty t = templateRoot.GetFirstDescendent(); t.IsValid(); t = templateRoot.GetNextDescendent(t)) {
        TemplateEntry entry;
        entry.ownValue = t.GetValueInheritType() == 0;
        for (uint32_t bit = 0; bit < kFlagBits; ++bit) {
            if (t.IsFlagModified(1u << bit))
                entry.ownFlags |= 1u << bit;
        }
        // A property that only inherits has nothing to give, so leaving it out spares a search by
        // name for every object read.
        if (!entry.ownValue && entry.ownFlags == 0)
            continue;
        entry.property = t;
        entry.flags = t.GetFlags();
        entry.name = t.GetHierarchicalName();
        const VykProperty templateParent = t.GetParent();
        if (templateParent.IsValid() && templateParent != templateRoot)
            entry.parentName = templateParent.GetHierarchicalName();
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Fills in what the object does not have of its own. A value or flag already set on the object
// wins over the template's, and a property the object lacks is created from the template's.
bool VykDefinitionRecordReader::ApplyPropertyTemplate(VykObject* object)
{
    if (!object)
        return false;
    const auto found = mTemplates.find(object->GetRuntimeClassId().GetClassInfo());
    if (found == mTemplates.end() || !found->second)
        return false;
    // What the template gives is found once per template: it does not change
    // while objects are read.
    const VykProperty root = object->GetRootProperty();
    for (const TemplateEntry& entry : GetTemplateEntries(found->second)) {
        VykProperty d = root.FindHierarchical(entry.name.Buffer(), "|", true);
        if (d.IsValid()) {
            // Copied only over an inherited value; inherit type 0 marks a value the object already
            // has of its own.
            if (entry.ownValue && d.GetValueInheritType() != 0)
                d.CopyValue(entry.property);
            // Takes the set bits from the lowest up. With ownFlags 10 the mask is 2, then 8, and
            // the loop ends after two rounds instead of testing all bits.
            for (uint32_t bits = entry.ownFlags; bits != 0; bits &= bits - 1) {
                const uint32_t mask = bits & (~bits + 1);
                if (!d.IsFlagModified(mask))
                    d.ModifyFlag(mask, (entry.flags & mask) != 0);
            }
            continue;
        }
        VykProperty parent = root;
        if (!entry.parentName.IsEmpty())
            parent = root.FindHierarchical(entry.parentName.Buffer(), "|", true);
        // A nested property whose parent the object lacks is left out rather than put below the
        // root.
        if (parent.IsValid()) {
            VykProperty created = VykProperty::CreateFrom(parent, entry.property, false);
            if (created.IsValid())
                created.CopyValue(entry.property);
        }
    }
    return true;
}
