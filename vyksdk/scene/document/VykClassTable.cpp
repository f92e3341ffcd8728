/*
 * Turns constant tables of class rows into one registration order and registers the classes in it.
 * CheckPlaces validates the places that rows name, and Register runs it before anything is
 * registered. VisitInOrder then yields one row per place, for Register and GetRow alike, so an
 * index given to GetRow follows the order of registration. Unregister takes the steps back in
 * reverse kind: installations first, then the class records, then the identifiers held by the
 * rows.
 */
#include "vyksdk/scene/document/VykClassTable.h"

#include "vyksdk/kernel/VykClassRegistration.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vyk_class_table_detail {

// Calls visit(table, row) for the rows in registration order, until it
// returns false.
template <class Visit>
void VisitInOrder(std::span<const VykClassTable* const> tables, Visit visit)
{
    int total = 0;
    for (const VykClassTable* table : tables)
        total += static_cast<int>(table->rows.size());
    // These two cursors point at the next row without a place and only move forward, so no such
    // row is handed out twice. Example: table A holds rows with positions 0 and 3, table B one row
    // with position 0. Place 1 gets A's first row; for place 2 the cursor skips A's second row,
    // reaches the end of A and takes B's row; place 3 gets A's second row.
    size_t fillTable = 0;
    size_t fillRow = 0;
    for (int position = 1; position <= total; ++position) {
        const VykClassTable* owner = nullptr;
        const VykClassRow* row = nullptr;
        for (const VykClassTable* table : tables) {
            for (const VykClassRow& candidate : table->rows) {
                if (candidate.position == position) {
                    owner = table;
                    row = &candidate;
                }
            }
        }
        while (!row && fillTable < tables.size()) {
            const std::span<const VykClassRow> rows = tables[fillTable]->rows;
            while (fillRow < rows.size() && rows[fillRow].position != 0)
                ++fillRow;
            if (fillRow < rows.size()) {
                owner = tables[fillTable];
                row = &rows[fillRow++];
            } else {
                ++fillTable;
                fillRow = 0;
            }
        }
        // Running out of rows ends the walk early. That happens when a row names a place beyond
        // total, because no turn of the loop ever asks for it.
        if (!row || !visit(*owner, *row))
            return;
    }
}

} // namespace vyk_class_table_detail

bool VykClassTableCatalogue::CheckPlaces(std::string* fault) const
{
    const int total = GetCount();
    // Indexed by place, which counts from 1, hence the extra element; entry 0 stays unused.
    std::vector<const char*> taken(static_cast<size_t>(total) + 1, nullptr);
    for (const VykClassTable* table : mTables) {
        for (const VykClassRow& row : table->rows) {
            if (row.position == 0)
                continue;
            std::string found;
            if (row.position < 0 || row.position > total)
                found = std::string(row.name) + " names place " + std::to_string(row.position) + " outside 1.." +
                        std::to_string(total);
            else if (taken[static_cast<size_t>(row.position)])
                found = std::string(row.name) + " names place " + std::to_string(row.position) + ", which " +
                        taken[static_cast<size_t>(row.position)] + " names too";
            if (!found.empty()) {
                if (fault)
                    *fault = std::move(found);
                return false;
            }
            taken[static_cast<size_t>(row.position)] = row.name;
        }
    }
    return true;
}

void VykClassTableCatalogue::Register(VykManager& manager) const
{
    std::string fault;
    if (!CheckPlaces(&fault)) {
        std::fprintf(stderr, "VykClassTableCatalogue: %s\n", fault.c_str());
        std::abort();
    }
    vyk_class_table_detail::VisitInOrder(mTables, [&](const VykClassTable& table, const VykClassRow& row) {
        // A class registered already (by an earlier manager) keeps its
        // record and what was installed with it; this manager only gets its
        // file-type entry.
        VykClassId classId = VykClassRegistration::Find(row.name);
        const bool fresh = !classId.IsValid();
        if (fresh) {
            // The parent's identifier is read at this moment, so the parent's row must have been
            // visited before, or its class registered earlier.
            VykClassId::Register(classId, row.name, row.parent ? *row.parent : VykClassId(), row.allocate,
                                 row.fileTypeName, row.typeName);
            VykClassRegistration::Insert(classId);
            *row.classId = classId;
            if (row.prefix)
                classId.SetObjectNamePrefix(row.prefix);
            classId.GetClassInfo()->mKeepsClassPage = table.keepsClassPage && table.keepsClassPage(row.classId);
        }
        if (row.fileTypeName)
            manager.AddFileTypeClass(row.fileTypeName, row.typeName ? row.typeName : "", classId);
        // Runs last, when the row's identifier is stored and the file type entered, and is skipped
        // for a class that was registered before.
        if (fresh && row.then)
            row.then();
        return true;
    });
}

void VykClassTableCatalogue::Unregister(VykManager& manager) const
{
    for (const VykClassTable* table : mTables) {
        if (table->uninstall)
            table->uninstall();
    }
    // The uninstall callbacks above must come first, while the class records they may refer to
    // still exist.
    VykClassRegistration::Clear(manager);
    // The identifiers designated the freed records: make them null again, so
    // that nothing reaches a freed record before the next registration.
    for (const VykClassTable* table : mTables) {
        for (const VykClassRow& row : table->rows)
            *row.classId = VykClassId();
    }
}

int VykClassTableCatalogue::GetCount() const
{
    int count = 0;
    for (const VykClassTable* table : mTables)
        count += static_cast<int>(table->rows.size());
    return count;
}

const VykClassRow* VykClassTableCatalogue::GetRow(int index) const
{
    if (index < 0)
        return nullptr;
    const VykClassRow* found = nullptr;
    int at = 0;
    vyk_class_table_detail::VisitInOrder(mTables, [&](const VykClassTable&, const VykClassRow& row) {
        // Counts the visited rows: for index 2 the rows at 0 and 1 pass and the third is kept. An
        // index past the end leaves found null.
        if (at++ < index)
            return true;
        found = &row;
        return false;
    });
    return found;
}
