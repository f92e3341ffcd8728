// Objects of a known schema: an object matches a schema strictly when its
// "schemaObjTitle" (or its "schema") is the schema's title, ':' and the name
// of the schema's compound; the schema then reads that compound.
#pragma once

#include "components/alembic/abc/VykAbcObject.h"

#include <string>

namespace vykabc {

// True when metadata names the schema title with compound strictly.
bool VykAbcMatchesSchema(const VykAbcMetadata& metadata, const char* title, const char* compound);

// An object of Schema: not valid when the object does not match Schema; its
// schema is not valid when the schema compound is missing or damaged.
template <typename Schema>
class ISchemaObject : public IObject
{
public:
    ISchemaObject() = default;
    explicit ISchemaObject(const IObject& object) : IObject(matches(object.getMetaData()) ? object : IObject())
    {
        if (valid())
            mSchema = Schema(ICompoundProperty(getProperties(), Schema::kCompound));
    }
    ISchemaObject(const IObject& parent, const std::string& name) : ISchemaObject(parent.getChild(name)) {}

    static bool matches(const VykAbcMetadata& metadata)
    {
        return VykAbcMatchesSchema(metadata, Schema::kTitle, Schema::kCompound);
    }
    static bool matches(const VykAbcObjectHeader& header) { return matches(header.metadata); }

    const Schema& getSchema() const { return mSchema; }

private:
    Schema mSchema;
};

} // namespace vykabc
