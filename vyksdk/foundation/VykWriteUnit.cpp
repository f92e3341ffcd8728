/*
 * Groups file writes so that they succeed or are dropped together. The constructor uses the
 * current write set if there is one, otherwise it creates and scopes its own; only an own set is
 * committed or abandoned here.
 */
#include "vyksdk/foundation/VykWriteUnit.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"

VykWriteUnit::VykWriteUnit()
    : mSet(VykPlatformWriteSet::Current())
{
    if (!mSet) {
        mOwn.emplace();
        mSet = &*mOwn;
        mScope.emplace(mSet);
    }
}

VykWriteUnit::~VykWriteUnit()
{
    mScope.reset();
    if (mOwn)
        mOwn->Abandon();
}

bool VykWriteUnit::Finish(bool complete)
{
    mScope.reset();
    if (!mOwn)
        return complete && !mSet->HasFailed();
    if (complete)
        return mOwn->Commit();
    mOwn->Abandon();
    return false;
}

bool VykWriteUnit::ReportFailure(VykStatus& status, int code) const
{
    if (!mSet->HasFailed())
        return false;
    VykSetFileError(status, code, "File not written:", mSet->GetFailedPath(), mSet->GetError());
    return true;
}

void VykSetFileError(VykStatus& status, int code, const char* lead, const char* path, int error)
{
    char* text = VykPlatformErrorText(error);
    status.SetCodeMessage(code, "%s %s: %s", lead, path, text ? text : "Unknown error");
    VykFree(text);
}
