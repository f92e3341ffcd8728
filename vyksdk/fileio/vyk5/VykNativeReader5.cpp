/*
 * Ties the VYK 5 reader to the field file reader base; reading options or a document returns
 * false, with a message when a status was given.
 */
#include "vyksdk/fileio/vyk5/VykNativeReader5.h"

#include "vyksdk/foundation/VykStatus.h"

// Keeps no pointer to the new reader, so it belongs to the caller.
VykFileReader* VykNativeReader5::Construct(VykManager* manager, VykImporter* importer, int readerId,
                                           VykStatus* status)
{
    return new VykNativeReader5(manager, importer, readerId, status);
}

VykNativeReader5::VykNativeReader5(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status)
    : VykFieldFileReader(manager, importer, readerId, status)
{
    mKeepFileWhenCloseFails = true;
}

// The second argument is ignored.
bool VykNativeReader5::FileOpen(const char* name, int)
{
    return FileOpen(name);
}

bool VykNativeReader5::GetReadOptions(bool)
{
    if (mStatus)
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Reading VYK 5 files is not supported yet");
    return false;
}

bool VykNativeReader5::Read(VykDocument*)
{
    if (mStatus)
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Reading VYK 5 files is not supported yet");
    return false;
}
