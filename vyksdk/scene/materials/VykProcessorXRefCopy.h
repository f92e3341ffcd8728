// A processor that copies the external files objects name in their "XRefUrl"
// properties into "OutputDirectory" and rewrites the properties to name the
// copies, optionally remembering what they held before.
#pragma once

#include "vyksdk/foundation/VykMap.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/materials/VykProcessor.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstring>

// Told about each reference that does not resolve.
class VykMissingUrlHandler
{
public:
    virtual ~VykMissingUrlHandler() = default;
    virtual void HandleMissingUrl(const char* url, const VykProperty& property) = 0;
};

class VykProcessorXRefCopy : public VykProcessor
{
    VYK_OBJECT_DECLARE(VykProcessorXRefCopy, VykProcessor)

    struct PropertyNameLess {
        bool operator()(const VykProperty& a, const VykProperty& b) const
        {
            return std::strcmp(a.GetName(), b.GetName()) < 0;
        }
    };
    // Earlier texts by property (ordered by the property's own name), by owner.
    using PropertyTexts = VykMap<VykProperty, VykString, PropertyNameLess>;
    using UpdatedProperties = VykMap<VykObject*, PropertyTexts>;

    VykProperty OutputDirectory;        // "OutputDirectory", empty
    VykProperty UpdateProperties;       // "UpdateProperties", true
    VykProperty TrackUpdatedProperties; // "TrackUpdatedProperties", false
    VykProperty ForceCopy;              // "ForceCopy", true
    VykProperty CopyFileTimes;          // "CopyFileTimes", true

    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;

    // Creates "OutputDirectory" with its missing parents.
    bool BeginProcessing(VykObject* collection) override;
    // ProcessProperty on every valid property; true.
    bool DoProcessObject(VykObject* object) override;
    // An "XRefUrl" property holding a text.
    virtual bool ValidPropertyForXRefCopy(const VykObject* object, const VykProperty& property) const;

    // Copies each resolvable entry of the "|" list into "OutputDirectory"
    // (relative entries keep their folders, absolute ones keep their file
    // name; nothing lands outside the folder) and rewrites the list.
    bool ProcessProperty(VykProperty& property);
    // False only when "ForceCopy" is false and the destination exists with
    // the source's modification time and size.
    bool NeedsCopy(const char* destination, const char* source) const;
    UpdatedProperties& GetUpdatedProperties() { return mUpdated; }
    // Sets every recorded property back to its earlier text.
    void RevertUpdatedProperties();

    // Not owned; null for none.
    void SetMissingUrlHandler(VykMissingUrlHandler* handler) { mMissingUrlHandler = handler; }
    VykMissingUrlHandler* GetMissingUrlHandler() const { return mMissingUrlHandler; }

protected:
    VykProcessorXRefCopy(VykManager* manager, const char* name);
    ~VykProcessorXRefCopy() override;

private:
    void CopyEntry(const VykProperty& property, const char* source, const char* destination);

    VykMissingUrlHandler* mMissingUrlHandler = nullptr;
    UpdatedProperties mUpdated;
};
