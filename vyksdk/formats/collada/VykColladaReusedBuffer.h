// Room for values that one read after another reuses: it grows only, to the
// largest size asked for, and is never zeroed, as each read writes every
// value it uses before reading it.
#pragma once

#include <cstddef>
#include <memory>

template <class T>
class VykColladaReusedBuffer
{
public:
    // Room for count values; those already there are kept only while it
    // does not grow, and are undefined after it grows.
    T* Room(size_t count)
    {
        if (count > mRoom) {
            mValues = std::make_unique_for_overwrite<T[]>(count);
            mRoom = count;
        }
        return mValues.get();
    }
    T* Data() { return mValues.get(); }
    const T* Data() const { return mValues.get(); }

private:
    std::unique_ptr<T[]> mValues;
    size_t mRoom = 0;
};
