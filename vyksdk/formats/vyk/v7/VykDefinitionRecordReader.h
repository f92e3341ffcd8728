// The "Definitions" section of a VYK read: the object type names and the
// property templates that the objects of each class take.
#pragma once
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykProperty.h"

#include <cstdint>
#include <map>
#include <vector>

struct VykClassInfo;
class VykDocument;
class VykNativeReader7Impl;
class VykObject;

class VykDefinitionRecordReader
{
public:
    explicit VykDefinitionRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // The type names not listed yet appended, and a template for each class
    // named by a template record.
    bool ReadDefinitions(VykDocument* document, std::vector<VykString>& typeNames);
    void DestroyTemplates();
    // The object takes what the template of its class gives; false without one.
    bool ApplyPropertyTemplate(VykObject* object);

private:
    // A property of a template with a value or flags of its own, which
    // every object of the template's class takes.
    struct TemplateEntry
    {
        VykProperty property;
        bool ownValue = false;
        // The flag bits the template modifies, and its effective flags.
        uint32_t ownFlags = 0;
        uint32_t flags = 0;
        VykString name;
        // Empty for a property right below the root.
        VykString parentName;
    };
    const std::vector<TemplateEntry>& GetTemplateEntries(const VykObject* templateObject);

    VykNativeReader7Impl& mRecords;
    std::map<VykClassInfo*, VykObject*> mTemplates;
    std::map<const VykObject*, std::vector<TemplateEntry>> mTemplateEntries;
};
