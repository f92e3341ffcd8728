/*
 * Passes opening on to the field-file base, keeps which previews the caller wants, and refuses to
 * read content: both read methods put an error in the status, when there is one, and return false.
 */
#include "vyksdk/fileio/vyk6/VykNativeReader6.h"

#include "vyksdk/foundation/VykStatus.h"

VykFileReader* VykNativeReader6::Construct(VykManager* manager, VykImporter* importer, int readerId,
                                           VykStatus* status)
{
    return new VykNativeReader6(manager, importer, readerId, status);
}

VykNativeReader6::VykNativeReader6(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status)
    : VykFieldFileReader(manager, importer, readerId, status)
{
    mResolutionOnEveryOpen = false;
}

bool VykNativeReader6::FileOpen(const char* name, int openFlags)
{
    // Both flags are stored before the base opens the file, as OnFileOpened tests them; an open
    // without flags keeps the values set last.
    mReadSettingsOnOpen = (openFlags & 1) != 0;
    mReadStatisticsOnOpen = (openFlags & 2) != 0;
    return FileOpen(name);
}

void VykNativeReader6::OnFileOpened()
{
    int major = 0;
    int minor = 0;
    int revision = 0;
    GetVersion(major, minor, revision);
    if (major == 6 && (mReadSettingsOnOpen || mReadStatisticsOnOpen))
        ReadPreviews();
}

bool VykNativeReader6::GetReadOptions(bool)
{
    if (mStatus)
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Reading VYK 6 files is not supported yet");
    return false;
}

bool VykNativeReader6::Read(VykDocument*)
{
    if (mStatus)
        mStatus->SetCodeMessage(VykStatus::UnknownError, "Reading VYK 6 files is not supported yet");
    return false;
}
