// The VYK 6 writer's shading and media records in the objects section:
// selection nodes and sets, materials, videos, file and layered textures,
// caches, implementations, binding tables and operators, and plain
// collections. The bodies are the VYK 7 record writers' in their VYK 6 form;
// binding tables have their own (VykNativeWriter6Bindings.cpp).
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/scene/document/VykDocument.h"

void VykNativeWriter6::WriteShadingRecords(VykDocument* document, bool scene)
{
    VykNativeWriter7Impl& records = *mRecords;
    if (scene) {
        records.selectionRecords.WriteSelectionNodes(document);
        records.selectionRecords.WriteSelectionSets(document);
    }
    records.shadingRecords.WriteMaterials(document);
    // Deformers come between the materials and the videos.
    if (scene)
        WriteDeformerRecords(document);
    records.mediaRecords.WriteVideos(document);
    records.shadingRecords.WriteFileTextures(document);
    records.shadingRecords.WriteShadingFamily(document, VykLayeredTexture::ClassId);
    if (scene)
        WriteCaches(document);
    records.shadingRecords.WriteShadingFamily(document, VykImplementation::ClassId);
    const bool embed = IsBindingTableEmbeddingOn();
    VykNativeWriter7Impl::ObjectDepthList tables;
    records.CollectObjects(document, VykBindingTable::ClassId, tables, VykNativeWriter7Impl::CollectVariant::Plain,
                           nullptr);
    for (const VykNativeWriter7Impl::DepthEntry& entry : tables) {
        if (records.cancelled)
            return;
        if (entry.object->GetObjectFlags(eVykObjectSavable))
            WriteBindingTable(static_cast<VykBindingTable*>(entry.object), embed);
    }
    records.shadingRecords.WriteShadingFamily(document, VykBindingOperator::ClassId);
    WritePlainCollections(document);
}

void VykNativeWriter6::WritePlainCollections(VykDocument* document)
{
    for (VykObject* collection : VykSourcesOfClass(*document, VykCollection::ClassId)) {
        if (collection->GetRuntimeClassId() == VykCollection::ClassId &&
            collection->GetObjectFlags(eVykObjectSavable))
            WriteVersionedRecord(collection, "Collection");
    }
}

void VykNativeWriter6::WriteCaches(VykDocument* document)
{
    for (VykObject* cache : VykSourcesOfClass(*document, VykCache::ClassId)) {
        if (cache->GetObjectFlags(eVykObjectSavable))
            WriteVersionedRecord(cache, "Cache");
    }
}
