/*
 * Adapts an Alembic archive to the SDK's file reader interface. The reader owns the archive from
 * construction until FileClose or destruction, and both report into one status object. FileOpen
 * has to succeed before Read can import a scene, and closing is final: with the archive gone,
 * later opens and reads return false.
 */
#include "vyksdk/formats/alembic/VykAlembicReader.h"

#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykReadRollback.h"
#include "components/alembic/archive/VykAlembicArchive.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"

namespace vyk_alembic_reader_detail {

// Both lists end with a null entry in place of a stored length.
const char* const kExtensions[] = {"abc", nullptr};
const char* const kDescriptions[] = {"Alembic ABC (*.abc)", nullptr};

} // namespace vyk_alembic_reader_detail

VykAlembicReader::VykAlembicReader(VykManager* manager, int readerId)
    : VykFileReader(manager, readerId, &mOwnStatus), mArchive(new VykAlembicArchive(&mOwnStatus, true))
{
}

VykAlembicReader::~VykAlembicReader()
{
    // Already null if FileClose ran, and deleting null does nothing.
    delete mArchive;
}

bool VykAlembicReader::GetVersion(int& major, int& minor, int& revision)
{
    major = 1;
    minor = 0;
    revision = 0;
    return true;
}

bool VykAlembicReader::FileOpen(const char* fileName)
{
    if (!mArchive)
        return false;
    if (mArchive->Open(fileName, 1))
        return true;
    // A file that opens is refused by the archive, with its own text.
    if (const int cause = VykReadOpenError(fileName, 0))
        VykFailOpenForRead(&mOwnStatus, fileName, cause);
    return false;
}

bool VykAlembicReader::FileClose()
{
    delete mArchive;
    mArchive = nullptr;
    return true;
}

bool VykAlembicReader::IsFileOpen()
{
    return mArchive && mArchive->IsValid();
}

bool VykAlembicReader::GetReadOptions(bool)
{
    return true;
}

bool VykAlembicReader::Read(VykDocument* document)
{
    if (!document) {
        mOwnStatus.SetCodeMessage(1, "Invalid document handle");
        return false;
    }
    // Only scenes can be filled. The class check must come before the downcast below.
    if (!mArchive || !document->GetClassId().Is(VykScene::ClassId))
        return false;
    // A cancelled import takes away what it made.
    VykScene* scene = static_cast<VykScene*>(document);
    // Set up before the import begins, so that Undo can tell new objects from those already in the
    // scene. Any false result leads to it.
    VykReadRollback rollback(scene);
    if (mArchive->ImportScene(scene))
        return true;
    rollback.Undo();
    return false;
}

void VykAlembicReader::SetProgressHandler(VykProgressTracker* progress)
{
    if (mArchive)
        mArchive->SetProgressTracker(progress);
}

void* VykAlembicReaderInfo(int request, int)
{
    using namespace vyk_alembic_reader_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

VykFileReader* VykCreateAlembicReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    VykAlembicReader* reader = new VykAlembicReader(manager, readerId);
    if (importer)
        reader->SetSettings(importer->GetSettings());
    return reader;
}
