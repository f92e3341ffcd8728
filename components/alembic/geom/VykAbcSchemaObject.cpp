/*
 * Joins title and compound into one text, such as "AbcGeom_PolyMesh_v1:.geom", and accepts
 * metadata holding exactly that under either key.
 */
#include "components/alembic/geom/VykAbcSchemaObject.h"

namespace vykabc {

bool VykAbcMatchesSchema(const VykAbcMetadata& metadata, const char* title, const char* compound)
{
    const std::string expected = std::string(title) + ":" + compound;
    return metadata.Get("schemaObjTitle") == expected || metadata.Get("schema") == expected;
}

} // namespace vykabc
