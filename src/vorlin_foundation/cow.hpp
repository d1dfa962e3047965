// Copy-on-write sharing of one value between copies of a state that may live on other threads.
//
// A `Shared<T>` handle is copied by reference count; `write` gives the value for change, copying
// it first unless this handle is its only holder. The holder count is read with acquire ordering
// and dropped with release ordering, so every access a holder made before letting go is ordered
// before the sole remaining holder writes in place (a relaxed count, as std::shared_ptr's
// use_count gives it, orders nothing and makes that write a data race).
//
// One handle object is used from one thread at a time; distinct handles to the same value may be
// copied, read and dropped on any threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace vorlin_foundation::cow {

template <class T>
class Shared {
public:
    // Holds nothing.
    Shared() = default;
    explicit Shared(T value) : box_(new Box{std::move(value)}) {}

    template <class... Args>
    static Shared make(Args&&... args) {
        return Shared(T(std::forward<Args>(args)...));
    }

    Shared(const Shared& other) noexcept : box_(other.box_) {
        // A new holder comes only from an existing one, which orders it: no fence needed here.
        if (box_ != nullptr) box_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    Shared(Shared&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
    Shared& operator=(const Shared& other) noexcept {
        if (this != &other) *this = Shared(other);
        return *this;
    }
    Shared& operator=(Shared&& other) noexcept {
        if (this != &other) {
            release();
            box_ = std::exchange(other.box_, nullptr);
        }
        return *this;
    }
    ~Shared() { release(); }

    explicit operator bool() const { return box_ != nullptr; }
    const T* get() const { return box_ != nullptr ? &box_->value : nullptr; }
    const T& operator*() const { return box_->value; }
    const T* operator->() const { return &box_->value; }

    // True when no other handle holds the value; what the others did with it before letting go
    // is then visible to this thread.
    bool sole() const { return box_ != nullptr && box_->holders.load(std::memory_order_acquire) == 1; }

    // The value for change: copied first when another handle still holds it. The handle must hold
    // a value.
    T& write() {
        if (!sole()) *this = Shared(T(box_->value));
        return box_->value;
    }

    // The value moved out when this handle is its only holder, else a copy; the handle is empty
    // afterwards. The handle must hold a value.
    T take() {
        T out = sole() ? std::move(box_->value) : T(box_->value);
        reset();
        return out;
    }

    void reset() {
        release();
        box_ = nullptr;
    }

    // Whether both handles hold the same value object (or both nothing); contents are not compared.
    friend bool operator==(const Shared& a, const Shared& b) { return a.box_ == b.box_; }

private:
    struct Box {
        T value;
        std::atomic<std::size_t> holders{1};
    };

    void release() {
        // The last holder deletes: acquire so that the others' accesses come before the deletion,
        // release so that this holder's come before a sole holder's write elsewhere.
        if (box_ != nullptr && box_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box_;
    }

    Box* box_ = nullptr;
};

}  // namespace vorlin_foundation::cow
