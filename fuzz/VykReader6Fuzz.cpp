// Feeds arbitrary bytes, as a .vyk file, to the VYK 6 reader directly: the
// open with its previews, the read options (without and with parsing) and
// the read into a scene, once with the strict scene check and once relaxed.
#include "fuzz/VykReaderFuzzSession.h"

#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykStagedRead.h"
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"
#include "vyksdk/foundation/VykStatus.h"

namespace vyk_reader6_fuzz {

void ReadOnce(bool relaxed)
{
    vyk_reader_fuzz_session::Session& session = vyk_reader_fuzz_session::UseSession(relaxed);
    // The reader takes its options from the importer.
    VykImporter* importer = VykImporter::Create(session.manager, "");
    importer->SetSettings(session.settings, false);
    {
        VykStatus status;
        VykNativeReader6 reader(session.manager, importer, 0, &status);
        if (reader.FileOpen(vyk_reader_fuzz_session::InputPath().c_str(), 3)) {
            reader.GetReadOptions(false);
            reader.GetReadOptions(true);
            // Staged as the importer stages a native read.
            VykStagedRead staged(session.scene);
            const bool read = reader.Read(staged.GetDocument());
            if (read)
                staged.Commit();
            session.CheckRead(read, "VYK 6 read");
            reader.FileClose();
        }
    }
    importer->Destroy();
}

} // namespace vyk_reader6_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!vyk_reader_fuzz_session::WriteInput(data, size))
        return 0;
    vyk_reader6_fuzz::ReadOnce(false);
    vyk_reader6_fuzz::ReadOnce(true);
    return 0;
}
