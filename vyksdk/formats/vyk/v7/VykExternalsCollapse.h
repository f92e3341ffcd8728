// The "Externals" document of one VYK write: objects that written objects
// are instanced from, when they live in other documents, move into mirrors
// of those documents inside the written one, and return afterwards. The
// document is made when the first object moves.
#pragma once
#include <map>
#include <set>
#include <utility>

class VykDocument;
class VykObject;

class VykExternalsCollapse
{
public:
    // Moves the objects; false when a mirror could not be made (or the
    // document is missing, or a collapse is still in place).
    bool Collapse(VykDocument* document);
    // Every moved object back to the document it was in (or to none).
    bool Restore();

private:
    bool CreateExternalsDocument(VykDocument* document);
    bool CollectExternals(VykDocument* document);
    VykDocument* MirrorDocument(VykDocument* document);
    void MoveToDocument(VykObject* object, VykDocument* destination);
    bool CollectExternalImplementations(VykDocument* document);

    VykDocument* mExternals = nullptr;
    // Each moved object with the document it was in before its first move.
    std::map<VykObject*, VykDocument*> mCollapsed;
    std::map<VykDocument*, VykDocument*> mMirrors;
    std::set<std::pair<VykObject*, VykDocument*>> mVisited;
};
