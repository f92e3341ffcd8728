// The importer's and exporter's members that read and write a VYK 5 document
// nested in an open field file (character poses): defined beside the built-in
// formats, since they use the VYK 5 reader and writer, which sit above the IO
// framework.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykStagedRead.h"
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"
#include "vyksdk/scene/document/VykScene.h"

bool VykImporter::GetImportOptions(VykFieldIO* fieldIO)
{
    if (!fieldIO) {
        mStatus.SetCodeMessage(1, "File not created");
        return false;
    }
    VykNativeReader5 reader(GetManager(), this, -1, &GetStatus());
    if (!reader.ReadOptionsFrom(fieldIO, true)) {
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
    // Only scenes are read this way: the nested VYK 5 document read from the
    // caller's position.
    if (!document || !document->GetClassId().Is(VykScene::ClassId)) {
        mStatus.SetCode(VykStatus::UnknownError);
        return false;
    }
    // Read into a staging scene too: a refused nested document leaves the
    // caller's scene as it was.
    VykStagedRead staged(document);
    VykNativeReader5 reader(GetManager(), this, -1, &GetStatus());
    if (!reader.ReadDocument(staged.GetDocument(), fieldIO)) {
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
    VykNativeWriter5 writer(GetManager(), this, -1, &GetStatus());
    if (!writer.WriteDocument(document, fieldIO)) {
        mStatus.SetCodeMessage(1, "Out of disk space");
        return false;
    }
    return true;
}
