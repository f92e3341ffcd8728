/*
 * Fills a format registry with table entries that carry extensions, descriptions and option
 * fillers but no way to create a reader or writer. Each table row is turned into its own callback
 * function at compile time, and the rows are registered in table order. The registry asks the
 * callback for the lists, while the option filler is passed beside it.
 */
#include "tests/fileio/VykTestFormatEntries.h"

#include "vyksdk/fileio/VykFormatOptions.h"
#include "vyksdk/fileio/VykFormatRegistry.h"

#include <iterator>
#include <utility>

namespace vyk_test_format_entries {

// The built-in formats' registrations in their order, each with its real
// option filler; the entries create nothing.
struct Plugin
{
    // Both lists end with a null pointer, which takes the place of a stored length. Entries with
    // the same index belong together, so the lists of a row must be equally long.
    const char* const* extensions;
    const char* const* descriptions;
    // Null for a format that registers no options.
    VykIOSettingsFillFunc fill;
};

// An array literal of this kind is a compiler extension in C++. Used outside a function, the
// arrays last as long as the program, so the tables may keep pointers to them.
#define VYK_LIST(...) (const char* const[]){__VA_ARGS__, nullptr}
const Plugin kReaderPlugins[] = {
    {VYK_LIST("vyk"), VYK_LIST("VYK (*.vyk)"), VykFillVykImportOptions},
    {VYK_LIST("dxf"), VYK_LIST("Draftix DXF (*.dxf)"), VykFillDxfImportOptions},
    {VYK_LIST("obj"), VYK_LIST("Tessil OBJ (*.obj)"), VykFillObjImportOptions},
    {VYK_LIST("3ds"), VYK_LIST("Velmar 3DS (*.3ds)"), VykFill3dsImportOptions},
    {VYK_LIST("dae"), VYK_LIST("Collada DAE (*.dae)"), nullptr},
    {VYK_LIST("abc"), VYK_LIST("Alembic ABC (*.abc)"), nullptr},
    {VYK_LIST("bvh"), VYK_LIST("Biovision BVH (*.bvh)"), VykFillBvhImportOptions},
    {VYK_LIST("htr"), VYK_LIST("Motion Analysis HTR (*.htr)"), VykFillHtrImportOptions},
    {VYK_LIST("trc"), VYK_LIST("Motion Analysis TRC (*.trc)"), VykFillTrcImportOptions},
    {VYK_LIST("asf"), VYK_LIST("Acclaim ASF (*.asf)"), VykFillAsfImportOptions},
    {VYK_LIST("amc"), VYK_LIST("Acclaim AMC (*.amc)"), VykFillAmcImportOptions},
    {VYK_LIST("c3d"), VYK_LIST("Vicon C3D (*.c3d)"), VykFillMotionBaseImportOptions},
    {VYK_LIST("aoa"), VYK_LIST("Adaptive Optics AOA (*.aoa)"), VykFillMotionBaseImportOptions},
    {VYK_LIST("mcd"), VYK_LIST("Superfluo MCD (*.mcd)"), VykFillMotionBaseImportOptions},
    {VYK_LIST("zip"), VYK_LIST("(*.zip)"), nullptr},
};
// The first two rows share extensions and option filler and differ only in their descriptions.
// Each has three entries: binary, ascii and encrypted.
const Plugin kWriterPlugins[] = {
    {VYK_LIST("vyk", "vyk", "vyk"), VYK_LIST("VYK binary (*.vyk)", "VYK ascii (*.vyk)", "VYK encrypted (*.vyk)"),
     VykFillVykExportOptions},
    {VYK_LIST("vyk", "vyk", "vyk"),
     VYK_LIST("VYK 6.0 binary (*.vyk)", "VYK 6.0 ascii (*.vyk)", "VYK 6.0 encrypted (*.vyk)"),
     VykFillVykExportOptions},
    {VYK_LIST("dxf"), VYK_LIST("Draftix DXF (*.dxf)"), VykFillDxfExportOptions},
    {VYK_LIST("obj"), VYK_LIST("Tessil OBJ (*.obj)"), VykFillObjExportOptions},
    {VYK_LIST("dae"), VYK_LIST("Collada DAE (*.dae)"), VykFillColladaExportOptions},
    {VYK_LIST("bvh"), VYK_LIST("Biovision BVH (*.bvh)"), VykFillBvhExportOptions},
    {VYK_LIST("htr"), VYK_LIST("Motion Analysis HTR (*.htr)"), VykFillHtrExportOptions},
    {VYK_LIST("trc"), VYK_LIST("Motion Analysis TRC (*.trc)"), VykFillTrcExportOptions},
    {VYK_LIST("asf"), VYK_LIST("Acclaim ASF (*.asf)"), VykFillAsfExportOptions},
    {VYK_LIST("amc"), VYK_LIST("Acclaim AMC (*.amc)"), VykFillAmcExportOptions},
    {VYK_LIST("c3d"), VYK_LIST("Vicon C3D (*.c3d)"), VykFillMotionBaseExportOptions},
    {VYK_LIST("aoa"), VYK_LIST("Adaptive Optics AOA (*.aoa)"), VykFillMotionBaseExportOptions},
    {VYK_LIST("mcd"), VYK_LIST("Superfluo MCD (*.mcd)"), VykFillMotionBaseExportOptions},
};
#undef VYK_LIST

// The callback receives only a request and a number, with nothing to say which row is meant. Table
// and index are therefore template arguments, giving each row a function of its own.
template <const Plugin* table, int index>
void* PluginInfo(int request, int)
{
    if (request == eExtensions)
        return const_cast<char**>(table[index].extensions);
    if (request == eDescriptions)
        return const_cast<char**>(table[index].descriptions);
    return nullptr;
}

// The fold over the comma operator makes one call per index, strictly from left to right, which
// keeps the formats in the order of the table.
template <int... I>
void RegisterReaders(VykFormatRegistry& registry, std::integer_sequence<int, I...>)
{
    int first = 0;
    int count = 0;
    (registry.RegisterReader(nullptr, &PluginInfo<kReaderPlugins, I>, first, count, kReaderPlugins[I].fill), ...);
}

template <int... I>
void RegisterWriters(VykFormatRegistry& registry, std::integer_sequence<int, I...>)
{
    int first = 0;
    int count = 0;
    (registry.RegisterWriter(nullptr, &PluginInfo<kWriterPlugins, I>, first, count, kWriterPlugins[I].fill), ...);
}

} // namespace vyk_test_format_entries

void VykRegisterTestFormatEntries(VykFormatRegistry& registry)
{
    using namespace vyk_test_format_entries;
    // Readers and writers are checked separately, and each side is filled only while empty, so a
    // second call adds no duplicates. The sequence is made from the table's size: 15 reader rows
    // give the indices 0 to 14, and a new row is included without further change.
    if (registry.GetReaderFormatCount() == 0)
        RegisterReaders(registry, std::make_integer_sequence<int, std::size(kReaderPlugins)>());
    if (registry.GetWriterFormatCount() == 0)
        RegisterWriters(registry, std::make_integer_sequence<int, std::size(kWriterPlugins)>());
}

