/*
 * Holds one file object for the reader's whole life and opens and closes it once per file read.
 * The name is recorded only after a successful open, so it stays empty after a failed one.
 */
#include "vyksdk/io/VykSingleFileReader.h"

#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/io/VykSceneOfCall.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"

VykSingleFileReader::VykSingleFileReader(VykManager* manager, int readerId, VykStatus* status, bool binary)
    : VykFileReader(manager, readerId, status), mFile(new VykFile()), mBinary(binary)
{
}

VykSingleFileReader::~VykSingleFileReader()
{
    delete mFile;
}

bool VykSingleFileReader::FileOpen(const char* fileName)
{
    FileClose();
    // The earlier file is closed by now, so a null name also leaves the reader with nothing open.
    if (!fileName)
        return VykFailOpenForRead(mStatus, "", kVykErrorInvalid);
    if (!mFile->Open(fileName, VykFile::kModeRead, mBinary))
        return VykFailOpenForRead(mStatus, fileName, mFile->GetOpenError());
    mFileName = fileName;
    return true;
}

bool VykSingleFileReader::FileClose()
{
    mFile->Close();
    mFileName = "";
    return true;
}

bool VykSingleFileReader::IsFileOpen()
{
    return mFile->IsOpen();
}

VykScene* VykSingleFileReader::SceneToRead(VykDocument* document)
{
    return VykSceneOfCall(document, mFile->IsOpen(), mStatus);
}
