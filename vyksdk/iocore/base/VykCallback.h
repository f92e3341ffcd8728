// The base of callback objects: a table of callback functions, each with the
// user data it is called with, and the class of the object on whose behalf
// the next call is made.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/kernel/VykClassId.h"
#include "vyksdk/kernel/VykObjectClass.h"

// Functions are kept untyped; each derived class casts to its own signatures.
using VykCallbackFunction = void (*)();

class VykCallback : public VykObject
{
    VYK_OBJECT_DECLARE(VykCallback, VykObject)

    // Copies both tables and the class id from another callback object.
    VykObject& Copy(const VykObject& other) override;

    // The new index; -1 for a null function or one already in the table.
    int AddCallback(VykCallbackFunction function, void* userData);
    // False (outputs untouched) for an index outside the table.
    bool GetCallback(int index, VykCallbackFunction& function, void*& userData) const;
    int GetCallbackCount() const { return mFunctions.GetCount(); }

    void SetClassId(const VykClassId& classId) { mClassId = classId; }
    const VykClassId& GetCurrentClassId() const { return mClassId; }

protected:
    VykCallback(VykManager* manager, const char* name);
    ~VykCallback() override;

    // Replaces the function and user data at an index inside the table.
    void ReplaceCallback(int index, VykCallbackFunction function, void* userData);

private:
    VykArray<VykCallbackFunction> mFunctions;
    VykArray<void*> mUserData;
    VykClassId mClassId;
};
