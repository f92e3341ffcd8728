/*
 * Fills a format registry with entries for the formats it does not hold yet, so that lists of
 * extensions, descriptions and options can be used without real readers and writers. Two constant
 * tables describe the entries. For each row a template produces a plain function that answers the
 * registry's requests from that row, and this function is registered together with the row's
 * option filler. Formats that register themselves have to do so before the call, because a row is
 * skipped only if its description is present at that moment.
 */
#include "tests/io/VykTestFormatEntries.h"

#include "vyksdk/formats/3ds/Vyk3dsFormat.h"
#include "vyksdk/formats/collada/VykColladaFormat.h"
#include "vyksdk/formats/dxf/VykDxfFormat.h"
#include "vyksdk/formats/motion/VykMotionFormat.h"
#include "vyksdk/formats/obj/VykObjFormat.h"
#include "vyksdk/formats/vyk/VykNativeFormat.h"
#include "vyksdk/io/VykFormatRegistry.h"

#include <array>
#include <cstring>
#include <iterator>
#include <utility>

namespace vyk_test_format_entries {

// The built-in formats' registrations in their order, each with its real
// option filler; the entries create nothing.
struct Plugin
{
    // Both lists end with a null pointer and are matched by position: the second extension belongs
    // to the second description.
    const char* const* extensions;
    const char* const* descriptions;
    // Null where the row has no options to fill, as for the dae, abc and zip readers.
    VykIOSettingsFillFunc fill;
};

// The null pointer added at the end is what marks the end of a list, since Plugin holds no counts.
// The array syntax is a C compound literal, which GCC and Clang accept in C++ as an extension.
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
// The two vyk rows use the same extension throughout, so they differ by description alone. Their
// first descriptions must not be equal, or the second row would count as present once the first is
// registered.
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
    {VYK_LIST("3ds"), VYK_LIST("Velmar 3DS (*.3ds)"), VykFill3dsExportOptions},
};
#undef VYK_LIST

// The info callback receives no pointer to its row, so the table and the index are template
// arguments and each row has a function of its own. The casts drop const just to fit the void*
// result; the lists are constant and must not be written to. Other requests get null.
template <const Plugin* table, int index>
void* PluginInfo(int request, int)
{
    if (request == eExtensions)
        return const_cast<char**>(table[index].extensions);
    if (request == eDescriptions)
        return const_cast<char**>(table[index].descriptions);
    return nullptr;
}

// The info callbacks of a table's plug-ins, in order.
template <const Plugin* table, int... I>
std::array<VykFormatInfoFunc, sizeof...(I)> InfoTable(std::integer_sequence<int, I...>)
{
    // Expands to one function for each index, so indices 0, 1, 2 give PluginInfo<table, 0>,
    // PluginInfo<table, 1>, PluginInfo<table, 2>. The position in the array is therefore the row
    // in the table.
    return {&PluginInfo<table, I>...};
}

// Registers every plug-in whose first description the registry does not
// hold yet (the formats that register themselves), keeping the table order
// for the rest.
template <typename Has, typename Register>
void RegisterMissing(const Plugin* plugins, const VykFormatInfoFunc* infos, size_t count, Has has,
                     Register registerOne)
{
    // The registry is asked again for each row, after the rows before it were added. The first
    // description decides for the whole row, so its variants are registered or skipped together.
    for (size_t i = 0; i < count; ++i)
        if (!has(plugins[i].descriptions[0]))
            registerOne(infos[i], plugins[i].fill);
}

} // namespace vyk_test_format_entries

void VykRegisterTestFormatEntries(VykFormatRegistry& registry)
{
    using namespace vyk_test_format_entries;
    // The length comes from the table itself, so a new row needs no other change. Being static,
    // the array is built on the first call and used again by later ones.
    static const auto readerInfos =
        InfoTable<kReaderPlugins>(std::make_integer_sequence<int, std::size(kReaderPlugins)>());
    static const auto writerInfos =
        InfoTable<kWriterPlugins>(std::make_integer_sequence<int, std::size(kWriterPlugins)>());
    // Arguments that both register calls take; their values are not used here.
    int first = 0;
    int count = 0;
    // Compares the text and not the pointers, since a format that registers itself has its own
    // copy of the description.
    const auto hasReader = [&](const char* description) {
        for (int i = 0; i < registry.GetReaderFormatCount(); ++i)
            if (std::strcmp(registry.GetReaderFormatDescription(i), description) == 0)
                return true;
        return false;
    };
    const auto hasWriter = [&](const char* description) {
        for (int i = 0; i < registry.GetWriterFormatCount(); ++i)
            if (std::strcmp(registry.GetWriterFormatDescription(i), description) == 0)
                return true;
        return false;
    };
    RegisterMissing(kReaderPlugins, readerInfos.data(), readerInfos.size(), hasReader,
                    [&](VykFormatInfoFunc info, VykIOSettingsFillFunc fill) {
                        // The null first argument stands where a real plug-in passes its means of
                        // creating a reader, so the entry can be listed but creates nothing.
                        registry.RegisterReader(nullptr, info, first, count, fill);
                    });
    RegisterMissing(kWriterPlugins, writerInfos.data(), writerInfos.size(), hasWriter,
                    [&](VykFormatInfoFunc info, VykIOSettingsFillFunc fill) {
                        registry.RegisterWriter(nullptr, info, first, count, fill);
                    });
}
