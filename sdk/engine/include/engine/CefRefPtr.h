#pragma once

#include <cstddef>
#include <utility>

namespace engine {

// Smart pointer that holds one reference on a reference-counted object.
// Copying takes a reference, destruction drops it. Not itself thread-safe:
// share the object between threads, not one CefRefPtr variable.
template <class T>
class CefRefPtr {
public:
    CefRefPtr() = default;
    CefRefPtr(std::nullptr_t) {}
    CefRefPtr(T* p) : ptr_(p)
    {
        if (ptr_)
            ptr_->AddRef();
    }
    CefRefPtr(const CefRefPtr& other) : CefRefPtr(other.ptr_) {}
    template <class U>
    CefRefPtr(const CefRefPtr<U>& other) : CefRefPtr(other.get())
    {
    }
    CefRefPtr(CefRefPtr&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
    ~CefRefPtr()
    {
        if (ptr_)
            ptr_->Release();
    }

    CefRefPtr& operator=(const CefRefPtr& other) { return *this = other.ptr_; }
    CefRefPtr& operator=(CefRefPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = ptr_;
            ptr_ = other.ptr_;
            other.ptr_ = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }
    CefRefPtr& operator=(T* p)
    {
        if (p)
            p->AddRef();
        T* old = ptr_;
        ptr_ = p;
        if (old)
            old->Release();
        return *this;
    }
    CefRefPtr& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    // Lets "if (ptr)" and "ptr == nullptr" read as with a raw pointer.
    operator T*() const { return ptr_; }
    void swap(CefRefPtr& other) noexcept { std::swap(ptr_, other.ptr_); }

private:
    T* ptr_ = nullptr;
};

}  // namespace engine
