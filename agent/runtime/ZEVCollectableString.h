// A collectable string allocated through the memory manager; equality and hash by content.
#pragma once

#include "platform/rw/RWCollectableString.h"

#include <cstddef>
#include <utility>

class ZEVCollectableString : public RWCollectableString {
public:
    ZEVCollectableString() = default;
    ZEVCollectableString(const RWCString& text) : RWCollectableString(text) {}  // NOLINT
    ZEVCollectableString(RWCString&& text) noexcept : RWCollectableString(std::move(text)) {}  // NOLINT
    ZEVCollectableString(const RWCSubString& text) : RWCollectableString(text) {}  // NOLINT
    ~ZEVCollectableString() override = default;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;
};
