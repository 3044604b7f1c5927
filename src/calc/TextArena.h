#pragma once

#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <vector>

namespace vorlan {

// Storage for the texts a calculation makes (intermediate results, substituted values).
// Pointers stay valid until clear(); small calculations never touch the heap.
class TextArena
{
public:
    TextArena() = default;
    TextArena(const TextArena &) = delete;
    TextArena &operator=(const TextArena &) = delete;

    char16_t *allocate(qsizetype count)
    {
        if (count > m_left)
            grow(count);
        char16_t *p = m_next;
        m_next += count;
        m_left -= count;
        return p;
    }

    void clear()
    {
        m_blocks.clear();
        m_next = m_inline;
        m_left = kInlineSize;
    }

private:
    static constexpr qsizetype kInlineSize = 256;
    static constexpr qsizetype kBlockSize = 4096;

    void grow(qsizetype count)
    {
        const qsizetype size = std::max(count, kBlockSize);
        m_blocks.emplace_back(new char16_t[size]); // left uninitialised on purpose
        m_next = m_blocks.back().get();
        m_left = size;
    }

    char16_t m_inline[kInlineSize];
    char16_t *m_next = m_inline;
    qsizetype m_left = kInlineSize;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
};

} // namespace vorlan
