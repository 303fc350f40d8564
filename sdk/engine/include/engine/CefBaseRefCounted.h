#pragma once

#include <atomic>

namespace engine {

// Base of every reference-counted engine object. Interfaces derive from it
// virtually, so one object that implements several handler interfaces has a
// single count. Counting is thread-safe; the object deletes itself when the
// last reference goes.
class CefBaseRefCounted {
public:
    virtual void AddRef() const = 0;
    // Returns true when this call dropped the last reference (the object is gone).
    virtual bool Release() const = 0;
    virtual bool HasOneRef() const = 0;
    virtual bool HasAtLeastOneRef() const = 0;

protected:
    virtual ~CefBaseRefCounted() = default;
};

// Atomic count used by IMPLEMENT_REFCOUNTING.
class CefRefCount {
public:
    void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
    bool Release() const { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }
    bool HasAtLeastOneRef() const { return count_.load(std::memory_order_acquire) > 0; }

private:
    mutable std::atomic<int> count_{0};
};

}  // namespace engine

// Implements the four counting operations for a concrete class; the object is
// deleted through its virtual destructor when the count reaches zero.
#define IMPLEMENT_REFCOUNTING(ClassName)                                                                               \
public:                                                                                                                \
    void AddRef() const override                                                                                       \
    {                                                                                                                  \
        ref_count_.AddRef();                                                                                           \
    }                                                                                                                  \
    bool Release() const override                                                                                      \
    {                                                                                                                  \
        if (ref_count_.Release()) {                                                                                    \
            delete static_cast<const ClassName*>(this);                                                                \
            return true;                                                                                               \
        }                                                                                                              \
        return false;                                                                                                  \
    }                                                                                                                  \
    bool HasOneRef() const override                                                                                    \
    {                                                                                                                  \
        return ref_count_.HasOneRef();                                                                                 \
    }                                                                                                                  \
    bool HasAtLeastOneRef() const override                                                                             \
    {                                                                                                                  \
        return ref_count_.HasAtLeastOneRef();                                                                          \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    ::engine::CefRefCount ref_count_
