// An object that receives the walker's groups and chunks (qxIffFile::walk):
// four sets of callbacks (collection, form, chunk), the set chosen by the
// handler's mode 1 to 4. Every default returns 0.
#pragma once

#include "components/iff/qxIffTag.h"

#include <cstdint>

class qxIffFile;

class qxIffHandler {
public:
    virtual ~qxIffHandler();
    virtual int collection1(qxIffFile* file, qxIffTag* tag, qxIffTag* type);
    virtual int form1(qxIffFile* file, qxIffTag* tag, qxIffTag* type);
    virtual int chunk1(qxIffFile* file, qxIffTag* tag, int32_t size);
    virtual int collection2(qxIffFile* file, qxIffTag* tag, qxIffTag* type);
    virtual int form2(qxIffFile* file, qxIffTag* tag, qxIffTag* type);
    virtual int chunk2(qxIffFile* file, qxIffTag* tag, int32_t size);
    virtual int collection3(qxIffFile* file, qxIffTag* tag, qxIffTag* type);
    virtual int form3(qxIffFile* file, qxIffTag* tag, qxIffTag* type);
    virtual int chunk3(qxIffFile* file, qxIffTag* tag, int32_t size);
    virtual int collection4(qxIffFile* file, qxIffTag* tag, qxIffTag* type);
    virtual int form4(qxIffFile* file, qxIffTag* tag, qxIffTag* type);
    virtual int chunk4(qxIffFile* file, qxIffTag* tag, int32_t size);

    // Chooses the callback set (1 to 4; anything else fails the assertion
    // "i>0 && i<5") and returns mode - 1.
    int setMode(int i);
    int mode() const { return mMode; }

    // The callbacks of the current mode; a mode outside 1 to 4 calls nothing
    // and answers 0.
    int collection(qxIffFile* file, qxIffTag* tag, qxIffTag* type);
    int form(qxIffFile* file, qxIffTag* tag, qxIffTag* type);
    int chunk(qxIffFile* file, qxIffTag* tag, int32_t size);

private:
    int mMode = 1;
};
