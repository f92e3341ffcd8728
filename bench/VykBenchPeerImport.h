// The second importer's read of a file, made and released in one call: what
// the benchmarks time beside the SDK's import. Present only when the second
// importer is installed (VYK_HAVE_ASSIMP).
#pragma once

#ifdef VYK_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <string>

namespace vyk_bench_peer {

// True when the second importer read the file.
inline bool PeerImport(const std::string& path)
{
    const aiScene* scene = aiImportFile(path.c_str(), 0);
    aiReleaseImport(scene);
    return scene != nullptr;
}

} // namespace vyk_bench_peer
#endif
