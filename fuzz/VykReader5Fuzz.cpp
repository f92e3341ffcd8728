// Feeds arbitrary bytes, as a .vyk file, to the VYK 5 reader directly (the
// read options without and with parsing, then the read, strict and relaxed)
// and, when the bytes open as a field file with a "PoseScene" block, reads
// that block as a nested VYK 5 document through the importer.
#include "fuzz/VykReaderFuzzSession.h"

#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykStagedRead.h"
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"

namespace vyk_reader5_fuzz {

void ReadOnce(bool relaxed)
{
    vyk_reader_fuzz_session::Session& session = vyk_reader_fuzz_session::UseSession(relaxed);
    VykImporter* importer = VykImporter::Create(session.manager, "");
    importer->SetSettings(session.settings, false);
    {
        VykStatus status;
        VykNativeReader5 reader(session.manager, importer, 0, &status);
        if (reader.FileOpen(vyk_reader_fuzz_session::InputPath().c_str())) {
            reader.GetReadOptions(false);
            reader.GetReadOptions(true);
            // Staged as the importer stages a native read.
            VykStagedRead staged(session.scene);
            const bool read = reader.Read(staged.GetDocument());
            if (read)
                staged.Commit();
            session.CheckRead(read, "VYK 5 read");
            reader.FileClose();
        }
    }
    importer->Destroy();
}

void ReadPoseScene()
{
    vyk_reader_fuzz_session::Session& session = vyk_reader_fuzz_session::UseSession(false);
    VykStatus status;
    VykFieldIO io(false, &status);
    if (!io.OpenFile(vyk_reader_fuzz_session::InputPath().c_str()))
        return;
    if (io.GetSectionIndex() >= 0 || io.OpenMainSection()) {
        io.SetOldLayout(true);
        if (io.BeginReadField("PoseScene")) {
            if (io.BeginReadBlock()) {
                VykImporter* importer = VykImporter::Create(session.manager, "");
                importer->SetSettings(session.settings, false);
                session.CheckRead(importer->ImportFromOpenFile(session.scene, &io), "nested VYK 5 read");
                importer->Destroy();
                io.EndReadBlock();
            }
            io.EndReadField();
        }
    }
    io.Close();
}

} // namespace vyk_reader5_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!vyk_reader_fuzz_session::WriteInput(data, size))
        return 0;
    vyk_reader5_fuzz::ReadOnce(false);
    vyk_reader5_fuzz::ReadOnce(true);
    vyk_reader5_fuzz::ReadPoseScene();
    return 0;
}
