// A shading implementation: one way of rendering a shading object for one
// renderer (shading language and version, render API and version), its named
// constants ("Constants") and the binding tables and operators connected as
// sources of its root.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykBindingOperator;
class VykBindingTable;

class VykImplementation : public VykObject
{
    VYK_OBJECT_DECLARE(VykImplementation, VykObject)

    VykProperty ShaderLanguage;        // "ShaderLanguage", "MentalRaySL"
    VykProperty ShaderLanguageVersion; // "ShaderLanguageVersion", empty
    VykProperty RenderAPI;             // "RenderAPI", "MentalRay"
    VykProperty RenderAPIVersion;      // "RenderAPIVersion", empty
    VykProperty RootBindingName;       // "RootBindingName", empty

    void DefineProperties(bool forceSet) override;

    // A new table named after the target and a process-wide table counter
    // ("T 1", "T 2", ...), made in the implementation's document when it has
    // one, and connected as a source of the root.
    VykBindingTable* AddNewTable(const char* targetName, const char* targetType);
    // A new operator named after the target and the operator counter; null
    // when it cannot be created.
    VykBindingOperator* AddNewBindingOperator(const char* targetName, const char* functionName);

    int GetTableCount() const;
    VykBindingTable* GetTable(int index);
    const VykBindingTable* GetTable(int index) const;
    // The first table whose "TargetName" equals "RootBindingName".
    VykBindingTable* GetRootTable();
    const VykBindingTable* GetRootTable() const;
    VykBindingTable* GetTableByTargetName(const char* name);
    const VykBindingTable* GetTableByTargetName(const char* name) const;
    VykBindingTable* GetTableByTargetType(const char* type);
    const VykBindingTable* GetTableByTargetType(const char* type) const;
    int GetBindingOperatorCount() const;
    VykBindingOperator* GetOperatorByTargetName(const char* name) const;
    // The root's child "Constants"; invalid when there is none.
    VykProperty GetConstants() const;

protected:
    VykImplementation(VykManager* manager, const char* name);
    ~VykImplementation() override;
};

// A test on objects.
class VykObjectFilter
{
public:
    virtual ~VykObjectFilter() = default;
    virtual bool Match(const VykObject* object) const = 0;
    // The negation of Match.
    virtual bool Fail(const VykObject* object) const { return !Match(object); }
};

// Matches implementations by language, render API and their versions; a text
// that is exactly "*" matches anything, any other text only itself.
class VykImplementationFilter : public VykObjectFilter
{
public:
    VykImplementationFilter(const char* shadingAPI = "*", const char* shadingAPIVersion = "*",
                            const char* shadingLanguage = "*", const char* shadingLanguageVersion = "*");
    bool Match(const VykObject* object) const override;

private:
    VykString mShadingAPI;
    VykString mShadingAPIVersion;
    VykString mShadingLanguage;
    VykString mShadingLanguageVersion;
};
