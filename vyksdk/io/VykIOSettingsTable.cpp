/*
 * Turns option rows into nodes of a settings tree. AddRows walks the rows in order, finds each
 * parent among the nodes it has just made or in the tree itself, creates a group or an option
 * there, then sets the row's flags and hands the node to AddItems for its list. Since a parent is
 * looked up when its first child comes, a parent's row has to stand before the rows below it.
 * FillRows and FillRowsOnce reduce the count of added rows to a yes or no.
 */
#include "vyksdk/io/VykIOSettingsTable.h"

#include "vyksdk/kernel/VykSystemUnit.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykNativeVersions.h"
#include "vyksdk/io/VykFormatRegistry.h"

#include <cstring>

namespace vyk_io_settings_table {

namespace {

// Items are compared only with those the node held before the table's list:
// the texts of one list differ.
void AddItem(VykProperty& node, const char* text, bool check)
{
    if (text && (!check || !VykIOSettings::HasEnumItem(node, text)))
        node.AddEnumValue(text);
}

// The VYK 7 list, then the VYK 6 one, each up to its null or first empty entry.
void AddVersionItems(VykProperty& node, int request, bool check)
{
    for (int major : {7, 6}) {
        const char* const* list = VykGetNativeVersionList(major, request);
        for (; list && *list && **list; ++list)
            AddItem(node, *list, check);
    }
}

// The last few nodes the rows made, found by their path without a look-up.
class RecentNodes
{
public:
    // The entry keeps the row's address, so the rows must outlive this object; in AddRows both
    // last for the one call.
    void Add(const Row& row, const VykProperty& node)
    {
        mEntries[mNext] = {&row, node};
        // The slots are used in a ring: with eight of them, the ninth node overwrites the first.
        mNext = (mNext + 1) % kCount;
    }

    VykProperty Find(const char* path) const
    {
        for (const Entry& entry : mEntries) {
            if (entry.row && Names(*entry.row, path))
                return entry.node;
        }
        return VykProperty();
    }

private:
    struct Entry
    {
        const Row* row = nullptr;
        VykProperty node;
    };
    static constexpr int kCount = 8;

    // Whether path is the row's parent path, "|" and its name.
    static bool Names(const Row& row, const char* path)
    {
        if (!row.parent)
            return std::strcmp(path, row.name) == 0;
        const size_t length = std::strlen(row.parent);
        // The character at length is read only after that many characters matched, so the index
        // never passes the path's ending NUL. Parent "Export|AdvOptGrp" with name "FileFormat"
        // matches "Export|AdvOptGrp|FileFormat".
        return std::strncmp(path, row.parent, length) == 0 && path[length] == '|' &&
               std::strcmp(path + length + 1, row.name) == 0;
    }

    Entry mEntries[kCount];
    int mNext = 0;
};

} // namespace

void AddItems(VykProperty& node, const Row& row)
{
    if (row.items == Items::None)
        return;
    // Taken once, before the first item goes in: asked later, it would turn true through the
    // list's own items and compare each of them for nothing.
    const bool check = node.GetEnumCount() > 0;
    switch (row.items) {
    case Items::None:
        return;
    case Items::Fixed:
        for (const char* const* item = row.fixedItems; *item; ++item)
            AddItem(node, *item, check);
        return;
    case Items::Languages:
        for (const char* language : VykOptionLabels::kLanguages)
            AddItem(node, language, check);
        return;
    case Items::UnitLabels:
        for (const VykSystemUnit& unit : VykSystemUnit::PredefinedUnits)
            AddItem(node, unit.GetPluralLabel(), check);
        return;
    case Items::Versions:
        AddVersionItems(node, eVersions, check);
        return;
    case Items::VersionLabels:
        AddVersionItems(node, eUILabels, check);
        return;
    case Items::VersionTexts:
        AddVersionItems(node, eCompatibilityTexts, check);
        return;
    }
}

int AddRows(VykIOSettings* settings, std::span<const Row> rows, const VykProperty& fixedParent)
{
    int added = 0;
    if (!settings)
        return added;
    const char* parentPath = nullptr;
    VykProperty parent = fixedParent;
    RecentNodes recent;
    for (const Row& row : rows) {
        // Consecutive rows mostly share their parent, or hang below a node
        // made a few rows before: look the path up only otherwise.
        if (!fixedParent.IsValid() && row.parent && (!parentPath || std::strcmp(parentPath, row.parent) != 0)) {
            // Remembered even when the search below fails, so the following rows with the same
            // missing parent are skipped without another search.
            parentPath = row.parent;
            parent = recent.Find(row.parent);
            if (!parent.IsValid())
                parent = settings->FindProperty(row.parent);
        }
        const VykDataType& dataType = VykGetStandardDataType(row.type);
        // All three letters are read without a length check, so ui needs at least three
        // characters: "yyn" is shown and saved but not enabled.
        const bool shown = row.ui[0] == 'y';
        const bool saved = row.ui[1] == 'y';
        const bool enabled = row.ui[2] == 'y';
        VykProperty node;
        if (row.kind == Kind::TopGroup) {
            node = settings->AddTopGroup(row.name, dataType, row.label);
        } else if (!parent.IsValid()) {
            continue;
        } else if (row.kind == Kind::Group) {
            node = settings->AddGroup(parent, row.name, dataType, row.label, shown, saved, enabled);
        } else {
            // One local for each kind of default, declared outside the switch because value points
            // at one of them until AddRangedOption returns. A double holds every 32-bit integer
            // exactly, so Int(7) comes back as 7.
            const bool flag = row.value.number != 0.0;
            const int32_t integer = static_cast<int32_t>(row.value.number);
            double number = row.value.number;
            const VykString text(row.value.text);
            const VykTime time(static_cast<int64_t>(row.value.number));
            const void* value = nullptr;
            switch (row.value.kind) {
            case DefaultKind::None: break;
            case DefaultKind::Bool: value = &flag; break;
            case DefaultKind::Int: value = &integer; break;
            case DefaultKind::Double: value = &number; break;
            case DefaultKind::Text: value = &text; break;
            case DefaultKind::Time: value = &time; break;
            case DefaultKind::GlobalRate:
                number = VykGetFrameRate(VykGetGlobalTimeMode());
                value = &number;
                break;
            }
            const double minimum = 0.0;
            const double maximum = 1.0;
            node = settings->AddRangedOption(parent, row.name, dataType, row.label, value,
                                             row.limits ? &minimum : nullptr, row.limits ? &maximum : nullptr, shown,
                                             saved, enabled);
        }
        // A node that could not be made is neither counted nor remembered.
        if (!node.IsValid())
            continue;
        ++added;
        recent.Add(row, node);
        if (row.flags)
            node.ModifyFlag(row.flags, true);
        AddItems(node, row);
    }
    return added;
}

bool FillRows(VykIOSettings* settings, std::span<const Row> rows)
{
    return AddRows(settings, rows) > 0;
}

bool FillRowsOnce(VykIOSettings* settings, const char* groupPath, std::span<const Row> rows)
{
    // The group is tested before any row is added, because the rows themselves may create it.
    // False therefore means no settings, a group already there, or no row added.
    if (!settings || settings->FindProperty(groupPath).IsValid())
        return false;
    return FillRows(settings, rows);
}

} // namespace vyk_io_settings_table
