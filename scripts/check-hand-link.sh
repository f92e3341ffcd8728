#!/usr/bin/env bash
# Links a program to the SDK's static libraries by hand, as a project built
# with make, Meson or Bazel would: one plain compiler command line, the
# libraries in dependency order, no CMake and no link flags of the package.
# The program makes a manager, writes a small OBJ file and reads it back; it
# fails when the manager lacks the built-in classes or formats. The same
# program made with a bare manager (the kernel alone) must fail, which shows
# that the check sees an SDK without classes.
#   scripts/check-hand-link.sh BUILD_DIR [COMPILER]   ($VYK_LAUNCHER: e.g. ccache)
# shellcheck source=scripts/check-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/check-common.sh"

libraries=(
    "$build/libvyksdk.a"
    "$build/libvykformats.a"
    "$build/libvykio.a"
    "$build/libvykconversion.a"
    "$build/libvykscene.a"
    "$build/libvykiocore.a"
    "$build/libvykkernel.a"
    "$build/components/alembic/libvykalembicarchive.a"
    "$build/components/qx/qxcache/libqxcache.a"
    "$build/components/qx/base/utility/libqxutility.a"
    "$build/components/iff/libvykiff.a"
    "$build/libvykfoundation.a"
)
for library in "${libraries[@]}"; do
    [ -e "$library" ] || fail "$library missing (a static build is needed)"
done

cat > "$work/program.cpp" <<'CPP'
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/sdk/fixtures/VykQuadScene.h"

#include <cstdio>
#include <string>

namespace {

int Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

// Whether the node or a node below it holds the quad: four points, written
// as two triangles.
bool HoldsTheQuad(VykNode* node)
{
    const VykMesh* mesh = node->GetMesh();
    if (mesh && mesh->GetControlPointsCount() == 4 && mesh->GetPolygonCount() == 2)
        return true;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (HoldsTheQuad(node->GetChild(i)))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return Fail("usage: program FOLDER");
#ifdef VYK_BARE_MANAGER
    VykManager* manager = VykManager::Create(VykKernelRoles());
#else
    VykManager* manager = VykManager::Create();
#endif
    if (!manager)
        return Fail("no manager");
    if (!manager->FindClass("VykNode").IsValid() || !manager->FindClassByFileType("Geometry", "Mesh").IsValid())
        return Fail("the manager has no built-in classes");

    const std::string path = std::string(argv[1]) + "/quad.obj";
    VykScene* scene = VykMakeQuadScene(manager);
    VykExporter* exporter = VykExporter::Create(manager, "exporter");
    const bool written = exporter->Initialize(path.c_str(), -1, nullptr) && exporter->Export(scene);
    exporter->Destroy();
    if (!written)
        return Fail("the OBJ file was not written");

    VykScene* read = VykScene::Create(manager, "read");
    VykImporter* importer = VykImporter::Create(manager, "importer");
    const bool done = importer->Initialize(path.c_str(), -1, nullptr) && importer->Import(read);
    importer->Destroy();
    if (!done)
        return Fail("the OBJ file was not read");
    if (!HoldsTheQuad(read->GetRootNode()))
        return Fail("the quad did not come back");
    manager->Destroy();
    std::puts("ok");
    return 0;
}
CPP

read -r -a deps <<< "$(pkg-config --cflags --libs libxml-2.0 Imath zlib libdeflate)"
system=(-lminizip -pthread -ldl)
link() { # link OUTPUT [DEFINES...]
    local output=$1
    shift
    $launcher "$compiler" -std=c++20 "$@" -I"$root" "$work/program.cpp" "${libraries[@]}" "${deps[@]}" \
        "${system[@]}" -o "$output" > "$output.log" 2>&1 || { cat "$output.log" >&2; fail "link of $(basename "$output")"; }
}

link "$work/sdk"
mkdir "$work/files"
"$work/sdk" "$work/files" > "$work/sdk.txt" 2>&1 || { cat "$work/sdk.txt" >&2; fail "the hand-linked program"; }

link "$work/bare" -DVYK_BARE_MANAGER
if "$work/bare" "$work/files" > "$work/bare.txt" 2>&1; then
    fail "the program passed with a bare manager: the check would not see an SDK without classes"
fi
grep -q "no built-in classes" "$work/bare.txt" || { cat "$work/bare.txt" >&2; fail "the bare manager failed otherwise"; }
echo "hand link: a program linked to the static libraries in dependency order has every class and reads and writes OBJ"
