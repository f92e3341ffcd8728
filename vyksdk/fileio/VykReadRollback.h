// What a reader adds to a scene that already holds the caller's content,
// taken away again when the read is refused: the objects made since the
// rollback was set up are destroyed, newest first, so that a refused file
// leaves the scene's objects and its node tree as they were.
#pragma once

#include <unordered_set>

class VykObject;
class VykScene;

class VykReadRollback
{
public:
    explicit VykReadRollback(VykScene* scene);

    // Destroys every object the scene gained since construction.
    void Undo();

private:
    VykScene* mScene = nullptr;
    std::unordered_set<VykObject*> mMembers;
};
