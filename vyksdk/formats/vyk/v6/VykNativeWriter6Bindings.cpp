// The VYK 6 writer's "BindingTable" record: the relative description URL
// filled from the absolute one, the entries, and in binary files with
// embedding on a "File" block with the bytes of each file the URL names.
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/kernel/VykManager.h"

bool VykNativeWriter6::IsBindingTableEmbeddingOn() const
{
    const VykNativeWriter7Impl& records = *mRecords;
    // Embedding is off unless the option asks for it, and a file that is not binary never embeds.
    if (!records.GetBoolOption("Export|AdvOptGrp|Vyk|EMBEDDED", false) || !records.fieldIO->IsBinary())
        return false;
    if (!records.settings)
        return true;
    // A skipped property naming either URL property turns embedding off.
    const VykProperty skipped = records.settings->FindProperty("Export|AdvOptGrp|Vyk|Embedded_Skipped_Properties");
    if (!skipped.IsValid())
        return true;
    // All levels below the skip list are searched, but only string properties can name a URL
    // property.
    for (VykProperty child = skipped.GetFirstDescendent(); child.IsValid(); child = skipped.GetNextDescendent(child)) {
        if (child.GetPropertyType() != eVykString)
            continue;
        const VykString value = child.GetString();
        if (value == "DescRelativeURL" || value == "DescAbsoluteURL")
            return false;
    }
    return true;
}

// The result turns false only when an embedded file's content fails to write. The record is still
// completed, so its blocks stay balanced.
bool VykNativeWriter6::WriteBindingTable(VykBindingTable* table, bool embed)
{
    VykNativeWriter7Impl& records = *mRecords;
    VykFieldIO& io = *records.fieldIO;
    bool result = true;
    WriteObjectHeader(table, "BindingTable");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    const VykString absoluteUrl = table->DescAbsoluteURL.GetString();
    // The relative URL is filled in before the property block is written, so the block carries it.
    // The value stays on the table after the write, and a relative URL already set is kept.
    if (table->DescRelativeURL.GetString().IsEmpty() && !absoluteUrl.IsEmpty())
        table->DescRelativeURL.Set(VykString(io.GetRelativeFilePath(absoluteUrl.Buffer())));
    records.WriteObjectProperties(table);
    records.shadingRecords.WriteBindingEntries(table);
    if (embed) {
        // The absolute URL decides which files are embedded; the relative one is used only when
        // the absolute one names none.
        const VykProperty* url = &table->DescAbsoluteURL;
        int count = VykXRefResolver::GetUrlCount(*url);
        if (count == 0) {
            url = &table->DescRelativeURL;
            count = VykXRefResolver::GetUrlCount(*url);
        }
        // Without a manager there is no resolver, and each counted name then gives an empty "File"
        // block.
        const VykXRefResolver* resolver = mManager ? mManager->GetXRefManager() : nullptr;
        io.WriteIntField("Version", 100);
        for (int i = 0; i < count; ++i) {
            io.BeginWriteField("File");
            io.BeginWriteBlock();
            VykString path;
            // A name that resolves to no file gives an empty block.
            if (resolver && resolver->ResolveUrl(*url, i, path) && !VykPathUtils::FolderExists(path.Buffer())) {
                // A path that is a folder never gets here, because only a file has content to
                // embed.
                io.WriteStringField("Filename", path.Buffer());
                io.WriteStringField("RelativeFilename", io.GetRelativeFilePath(path.Buffer()));
                io.BeginWriteField("Content");
                // A failure is noted but the loop goes on, so the open fields are closed and the
                // remaining files still get their blocks.
                if (!io.WriteEmbeddedFile(path, path, VykBindingTable::ClassId))
                    result = false;
                io.EndWriteField();
            }
            io.EndWriteBlockAndField();
        }
    }
    io.EndWriteBlockAndField();
    return result;
}
