#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <sys/mman.h>

// Allocator for the journal's big arrays: blocks of 2 MiB and more come straight from mmap with
// transparent huge pages requested, so filling a million rows touches a few hundred pages
// instead of tens of thousands (a page fault costs microseconds, more on a virtual machine). A
// million rows' int list is just under 4 MiB, which is why the bound is lower. Smaller blocks use
// the normal heap.
template <typename T>
class LargeBlockAllocator
{
public:
    using value_type = T;
    static constexpr std::size_t Threshold = std::size_t(2) << 20;
    static constexpr std::size_t HugePage = std::size_t(2) << 20;

    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < Threshold) return std::allocator<T>().allocate(n);
        const std::size_t mapped = Rounded(bytes);
        // Map one huge page more and trim, so the block starts on a huge-page boundary.
        void *raw =
            mmap(nullptr, mapped + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
        if (aligned > start) munmap(raw, aligned - start);
        const std::size_t tail = HugePage - (aligned - start);
        if (tail > 0) munmap(reinterpret_cast<void *>(aligned + mapped), tail);
        madvise(reinterpret_cast<void *>(aligned), mapped, MADV_HUGEPAGE);
        return reinterpret_cast<T *>(aligned);
    }

    void deallocate(T *p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < Threshold) {
            std::allocator<T>().deallocate(p, n);
            return;
        }
        munmap(p, Rounded(bytes));
    }

    static std::size_t Rounded(std::size_t bytes) { return (bytes + HugePage - 1) / HugePage * HugePage; }

    template <typename U>
    bool operator==(const LargeBlockAllocator<U> &) const noexcept
    {
        return true;
    }
};
