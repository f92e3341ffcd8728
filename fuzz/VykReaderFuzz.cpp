// Feeds arbitrary bytes, as a .vyk file, through the VYK reader entry (the
// factory that probes the reader by version) and the importer's Read into a
// scene, once with the strict scene check and once relaxed; a refused import
// must leave the scene as it was.
#include "fuzz/VykReaderFuzzSession.h"

#include "vyksdk/io/VykImporter.h"

namespace vyk_reader_fuzz {

void ReadOnce(bool relaxed)
{
    vyk_reader_fuzz_session::Session& session = vyk_reader_fuzz_session::UseSession(relaxed);
    VykImporter* importer = VykImporter::Create(session.manager, "");
    // Format 0 is the VYK reader entry.
    if (importer->Initialize(vyk_reader_fuzz_session::InputPath().c_str(), 0, session.settings))
        session.CheckRead(importer->Import(session.scene, false), "VYK import");
    importer->Destroy();
}

} // namespace vyk_reader_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!vyk_reader_fuzz_session::WriteInput(data, size))
        return 0;
    vyk_reader_fuzz::ReadOnce(false);
    vyk_reader_fuzz::ReadOnce(true);
    return 0;
}
