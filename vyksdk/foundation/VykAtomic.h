// Sequentially consistent atomic operations on a 64-bit word given by pointer.
// The word must be 8-byte aligned and, while other threads may touch it, be read
// and written only through these functions. Arithmetic wraps around.
#pragma once

#include <atomic>
#include <cstdint>

namespace vyk_atomic_detail {

inline std::atomic_ref<int64_t> Ref(int64_t* word)
{
    return std::atomic_ref<int64_t>(*word);
}

// Two's-complement wrap-around without signed overflow.
inline int64_t Wrap(uint64_t value)
{
    return static_cast<int64_t>(value);
}

inline int64_t Nand(int64_t a, int64_t b)
{
    return ~(a & b);
}

// word = op(word, n) by compare-and-swap loop; returns the old value.
template <typename Op>
int64_t FetchAndApply(int64_t* word, int64_t n, Op op)
{
    std::atomic_ref<int64_t> ref(*word);
    int64_t old = ref.load();
    while (!ref.compare_exchange_weak(old, op(old, n))) {
    }
    return old;
}

} // namespace vyk_atomic_detail

inline int64_t VykAtomicLoad(int64_t* word)
{
    return vyk_atomic_detail::Ref(word).load();
}

inline void VykAtomicStore(int64_t* word, int64_t value)
{
    vyk_atomic_detail::Ref(word).store(value);
}

inline int64_t VykAtomicFetchAndAdd(int64_t* word, int64_t n)
{
    return vyk_atomic_detail::Ref(word).fetch_add(n);
}

inline int64_t VykAtomicFetchAndSubtract(int64_t* word, int64_t n)
{
    return vyk_atomic_detail::Ref(word).fetch_sub(n);
}

inline int64_t VykAtomicFetchAndIncrement(int64_t* word)
{
    return VykAtomicFetchAndAdd(word, 1);
}

inline int64_t VykAtomicFetchAndDecrement(int64_t* word)
{
    return VykAtomicFetchAndSubtract(word, 1);
}

inline int64_t VykAtomicFetchAndOr(int64_t* word, int64_t n)
{
    return vyk_atomic_detail::Ref(word).fetch_or(n);
}

inline int64_t VykAtomicFetchAndAnd(int64_t* word, int64_t n)
{
    return vyk_atomic_detail::Ref(word).fetch_and(n);
}

inline int64_t VykAtomicFetchAndXor(int64_t* word, int64_t n)
{
    return vyk_atomic_detail::Ref(word).fetch_xor(n);
}

inline int64_t VykAtomicFetchAndNand(int64_t* word, int64_t n)
{
    return vyk_atomic_detail::FetchAndApply(word, n, vyk_atomic_detail::Nand);
}

inline void VykAtomicIncrement(int64_t* word)
{
    VykAtomicFetchAndAdd(word, 1);
}

inline void VykAtomicDecrement(int64_t* word)
{
    VykAtomicFetchAndSubtract(word, 1);
}

// The operations below without a fetched value return true.
inline bool VykAtomicAdd(int64_t* word, int64_t n)
{
    VykAtomicFetchAndAdd(word, n);
    return true;
}

inline bool VykAtomicSubtract(int64_t* word, int64_t n)
{
    VykAtomicFetchAndSubtract(word, n);
    return true;
}

inline bool VykAtomicAnd(int64_t* word, int64_t n)
{
    VykAtomicFetchAndAnd(word, n);
    return true;
}

inline bool VykAtomicOr(int64_t* word, int64_t n)
{
    VykAtomicFetchAndOr(word, n);
    return true;
}

inline bool VykAtomicXor(int64_t* word, int64_t n)
{
    VykAtomicFetchAndXor(word, n);
    return true;
}

inline bool VykAtomicNand(int64_t* word, int64_t n)
{
    VykAtomicFetchAndNand(word, n);
    return true;
}

// Stores desired when the word equals expected; true when it did.
inline bool VykAtomicCompareAndSwap(int64_t* word, int64_t expected, int64_t desired)
{
    return vyk_atomic_detail::Ref(word).compare_exchange_strong(expected, desired);
}

// Stores 1; returns the old value (0 means the caller took the flag).
inline int64_t VykAtomicTestAndSet(int64_t* word)
{
    return vyk_atomic_detail::Ref(word).exchange(1);
}

inline int64_t VykAtomicExchange(int64_t* word, int64_t n)
{
    return vyk_atomic_detail::Ref(word).exchange(n);
}

inline int64_t VykAtomicAddAndFetch(int64_t* word, int64_t n)
{
    const uint64_t old = static_cast<uint64_t>(VykAtomicFetchAndAdd(word, n));
    return vyk_atomic_detail::Wrap(old + static_cast<uint64_t>(n));
}

inline int64_t VykAtomicSubtractAndFetch(int64_t* word, int64_t n)
{
    const uint64_t old = static_cast<uint64_t>(VykAtomicFetchAndSubtract(word, n));
    return vyk_atomic_detail::Wrap(old - static_cast<uint64_t>(n));
}

inline int64_t VykAtomicIncrementAndFetch(int64_t* word)
{
    return VykAtomicAddAndFetch(word, 1);
}

inline int64_t VykAtomicDecrementAndFetch(int64_t* word)
{
    return VykAtomicSubtractAndFetch(word, 1);
}

inline int64_t VykAtomicOrAndFetch(int64_t* word, int64_t n)
{
    return VykAtomicFetchAndOr(word, n) | n;
}

inline int64_t VykAtomicAndAndFetch(int64_t* word, int64_t n)
{
    return VykAtomicFetchAndAnd(word, n) & n;
}

inline int64_t VykAtomicXorAndFetch(int64_t* word, int64_t n)
{
    return VykAtomicFetchAndXor(word, n) ^ n;
}

inline int64_t VykAtomicNandAndFetch(int64_t* word, int64_t n)
{
    return vyk_atomic_detail::Nand(VykAtomicFetchAndNand(word, n), n);
}
