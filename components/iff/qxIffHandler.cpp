/*
 * Routes each event of the walker to one of four callback sets, selected by the handler's mode. A
 * dispatcher reads the mode afresh on every call and hands back the chosen callback's result
 * unchanged, so a setMode made inside a callback takes effect from the next event.
 */
#include "components/iff/qxIffHandler.h"

#include "components/iff/qxIffError.h"

qxIffHandler::~qxIffHandler() = default;

// The defaults return 0 because a non-zero callback result ends the walk; a subclass overrides
// just the events it wants to see.
int qxIffHandler::collection1(qxIffFile*, qxIffTag*, qxIffTag*) { return 0; }
int qxIffHandler::form1(qxIffFile*, qxIffTag*, qxIffTag*) { return 0; }
int qxIffHandler::chunk1(qxIffFile*, qxIffTag*, int32_t) { return 0; }
int qxIffHandler::collection2(qxIffFile*, qxIffTag*, qxIffTag*) { return 0; }
int qxIffHandler::form2(qxIffFile*, qxIffTag*, qxIffTag*) { return 0; }
int qxIffHandler::chunk2(qxIffFile*, qxIffTag*, int32_t) { return 0; }
int qxIffHandler::collection3(qxIffFile*, qxIffTag*, qxIffTag*) { return 0; }
int qxIffHandler::form3(qxIffFile*, qxIffTag*, qxIffTag*) { return 0; }
int qxIffHandler::chunk3(qxIffFile*, qxIffTag*, int32_t) { return 0; }
int qxIffHandler::collection4(qxIffFile*, qxIffTag*, qxIffTag*) { return 0; }
int qxIffHandler::form4(qxIffFile*, qxIffTag*, qxIffTag*) { return 0; }
int qxIffHandler::chunk4(qxIffFile*, qxIffTag*, int32_t) { return 0; }

// The assertion comes before the store, so it tests the new value and not the mode in force.
int qxIffHandler::setMode(int i)
{
    // clang-format off
    QX_IFF_ASSERT("components/iff/qxIffHandler.cpp", i>0 && i<5);
    // clang-format on
    mMode = i;
    // Derived from the new mode, not the previous one: setMode(3) returns 2.
    return i - 1;
}

int qxIffHandler::collection(qxIffFile* file, qxIffTag* tag, qxIffTag* type)
{
    switch (mMode) {
    case 1: return collection1(file, tag, type);
    case 2: return collection2(file, tag, type);
    case 3: return collection3(file, tag, type);
    case 4: return collection4(file, tag, type);
    // The mode starts at 1 and changes only in setMode, so this case needs a value that got past
    // the assertion there.
    default: return 0;
    }
}

int qxIffHandler::form(qxIffFile* file, qxIffTag* tag, qxIffTag* type)
{
    switch (mMode) {
    case 1: return form1(file, tag, type);
    case 2: return form2(file, tag, type);
    case 3: return form3(file, tag, type);
    case 4: return form4(file, tag, type);
    default: return 0;
    }
}

int qxIffHandler::chunk(qxIffFile* file, qxIffTag* tag, int32_t size)
{
    switch (mMode) {
    case 1: return chunk1(file, tag, size);
    case 2: return chunk2(file, tag, size);
    case 3: return chunk3(file, tag, size);
    case 4: return chunk4(file, tag, size);
    default: return 0;
    }
}
