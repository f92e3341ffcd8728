/*
 * Turns tables of rows into IO setting properties: top groups, groups and options with defaults,
 * limits, flags and enum items. AddRows goes through the rows in order, finds each row's parent,
 * creates the property and lets AddItems fill its enum list. A parent must therefore exist before
 * the rows below it are reached.
 */
#include "vyksdk/fileio/VykIOSettingsTable.h"

#include "vyksdk/conversion/VykSystemUnit.h"
#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/fileio/VykNativeVersions.h"
#include "vyksdk/fileio/VykFormatRegistry.h"

#include <cstring>

namespace vyk_io_settings_table {

namespace {

// Null texts and items the node already has are dropped, so lists that overlap can be added one
// after another.
void AddItem(VykProperty& node, const char* text)
{
    if (text && !VykIOSettings::HasEnumItem(node, text))
        node.AddEnumValue(text);
}

// The VYK 7 list, then the VYK 6 one, each up to its null or first empty entry.
void AddVersionItems(VykProperty& node, int request)
{
    // A text found in both lists keeps its place from the VYK 7 one, since AddItem ignores the
    // second.
    for (int major : {7, 6}) {
        const char* const* list = VykGetNativeVersionList(major, request);
        for (; list && *list && **list; ++list)
            AddItem(node, *list);
    }
}

} // namespace

void AddItems(VykProperty& node, const Row& row)
{
    switch (row.items) {
    case Items::None:
        return;
    case Items::Fixed:
        // The fixed list must end with a null pointer.
        for (const char* const* item = row.fixedItems; *item; ++item)
            AddItem(node, *item);
        return;
    case Items::Languages:
        for (const char* language : VykOptionLabels::kLanguages)
            AddItem(node, language);
        return;
    case Items::UnitLabels:
        for (const VykSystemUnit& unit : VykSystemUnit::PredefinedUnits)
            AddItem(node, unit.GetPluralLabel());
        return;
    case Items::Versions:
        AddVersionItems(node, eVersions);
        return;
    case Items::VersionLabels:
        AddVersionItems(node, eUILabels);
        return;
    case Items::VersionTexts:
        AddVersionItems(node, eCompatibilityTexts);
        return;
    }
}

int AddRows(VykIOSettings* settings, std::span<const Row> rows, const VykProperty& fixedParent)
{
    int added = 0;
    if (!settings)
        return added;
    const char* parentPath = nullptr;
    // A valid fixedParent serves all rows, and their own parent paths are then ignored.
    VykProperty parent = fixedParent;
    for (const Row& row : rows) {
        // Consecutive rows mostly share their parent: look it up once.
        if (!fixedParent.IsValid() && row.parent && (!parentPath || std::strcmp(parentPath, row.parent) != 0)) {
            // A failed lookup is remembered too: following rows with the same path are skipped
            // without another search. A row without a path keeps the parent of the row before.
            parentPath = row.parent;
            parent = settings->FindProperty(row.parent);
        }
        const VykDataType& dataType = VykGetStandardDataType(row.type);
        // The three letters stand for shown, saved and enabled, so "yny" is shown, not saved and
        // enabled. Anything but 'y' means no.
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
            const bool flag = row.value.number != 0.0;
            const int32_t integer = static_cast<int32_t>(row.value.number);
            double number = row.value.number;
            const VykString text(row.value.text);
            const VykTime time(static_cast<int64_t>(row.value.number));
            // Points at one of the locals above, which all live until AddRangedOption has been
            // called. It stays null for a row without a default.
            const void* value = nullptr;
            switch (row.value.kind) {
            case DefaultKind::None: break;
            case DefaultKind::Bool: value = &flag; break;
            case DefaultKind::Int: value = &integer; break;
            case DefaultKind::Double: value = &number; break;
            case DefaultKind::Text: value = &text; break;
            case DefaultKind::Time: value = &time; break;
            case DefaultKind::GlobalRate:
                // The rate is read while the row is added; a later change of the global time mode
                // does not reach this default.
                number = VykGetFrameRate(VykGetGlobalTimeMode());
                value = &number;
                break;
            }
            const double minimum = 0.0;
            const double maximum = 1.0;
            // A row with limits is bound to 0 through 1; otherwise both bounds are passed as null.
            node = settings->AddRangedOption(parent, row.name, dataType, row.label, value,
                                             row.limits ? &minimum : nullptr, row.limits ? &maximum : nullptr, shown,
                                             saved, enabled);
        }
        if (!node.IsValid())
            continue;
        // Only properties that were really made are counted, so the result can be less than the
        // number of rows.
        ++added;
        if (row.flags)
            node.ModifyFlag(row.flags, true);
        AddItems(node, row);
    }
    return added;
}

} // namespace vyk_io_settings_table
