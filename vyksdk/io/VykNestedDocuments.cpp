// The importer's and exporter's members that read and write a document nested
// in an open field file (character poses): the format registry's nested
// document format does the reading and writing.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykForeignDocument.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykNestedDocumentFormat.h"
#include "vyksdk/io/VykStagedRead.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

namespace vyk_nested_documents_detail {

const VykNestedDocumentFormat* NestedFormatOf(VykManager* manager)
{
    const VykFormatRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
    return registry ? registry->GetNestedDocumentFormat() : nullptr;
}

} // namespace vyk_nested_documents_detail

bool VykImporter::GetImportOptions(VykFieldIO* fieldIO)
{
    if (IsBusy())
        return false;
    if (!fieldIO) {
        mStatus.SetCodeMessage(1, "File not created");
        return false;
    }
    const VykNestedDocumentFormat* format = vyk_nested_documents_detail::NestedFormatOf(GetManager());
    if (!format || !format->ReadOptions(*this, fieldIO)) {
        mStatus.SetCode(VykStatus::UnknownError);
        return false;
    }
    return true;
}

bool VykImporter::ImportFromOpenFile(VykDocument* document, VykFieldIO* fieldIO)
{
    if (!fieldIO) {
        mStatus.SetCodeMessage(1, "File not created");
        return false;
    }
    // Only scenes are read this way: the nested document read from the
    // caller's position.
    const VykNestedDocumentFormat* format = vyk_nested_documents_detail::NestedFormatOf(GetManager());
    if (!format || !document || !document->GetClassId().Is(VykScene::ClassId)) {
        mStatus.SetCode(VykStatus::UnknownError);
        return false;
    }
    if (VykRefuseForeignDocument(document, GetManager(), &mStatus))
        return false;
    // Read into a staging scene too: a refused nested document leaves the
    // caller's scene as it was.
    VykStagedRead staged(document);
    if (!format->ReadDocument(*this, staged.GetDocument(), fieldIO)) {
        if (mStatus.GetCode() == 0)
            mStatus.SetCode(VykStatus::UnknownError);
        return false;
    }
    staged.Commit();
    return true;
}

bool VykExporter::ExportToOpenFile(VykDocument* document, VykFieldIO* fieldIO)
{
    if (!fieldIO) {
        mStatus.SetCodeMessage(1, "File not created");
        return false;
    }
    // A manager without the built-in formats has no nested document format:
    // that is no disk fault.
    const VykNestedDocumentFormat* format = vyk_nested_documents_detail::NestedFormatOf(GetManager());
    if (!format) {
        mStatus.SetCode(VykStatus::UnknownError);
        return false;
    }
    if (!format->WriteDocument(*this, document, fieldIO)) {
        mStatus.SetCodeMessage(1, "Out of disk space");
        return false;
    }
    return true;
}
