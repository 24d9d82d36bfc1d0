// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace FileSync {

// An entry's name as the plan keeps it for the whole run: 16 bytes, the
// name itself inside them when it has at most 15 bytes (most names), else
// on the heap. A run holds one per entry of the tree, where a std::string
// takes 32.
class EntryName {
public:
    EntryName() noexcept { set_small_size(0); }
    EntryName(std::string_view text) { assign(text); } // NOLINT: a name is made from text anywhere
    EntryName(const std::string& text) : EntryName(std::string_view(text)) {}
    EntryName(const char* text) : EntryName(std::string_view(text)) {}
    ~EntryName() { release(); }

    EntryName(const EntryName& other) { assign(other.view()); }
    EntryName& operator=(const EntryName& other)
    {
        if (this != &other) {
            EntryName copy(other);
            swap(copy);
        }
        return *this;
    }
    EntryName(EntryName&& other) noexcept
    {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.set_small_size(0);
    }
    EntryName& operator=(EntryName&& other) noexcept
    {
        if (this != &other) {
            release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.set_small_size(0);
        }
        return *this;
    }

    std::string_view view() const { return {data(), size()}; }
    operator std::string_view() const { return view(); } // NOLINT: reads as the text it holds
    // The name as a string, for the calls that take one.
    std::string str() const { return std::string(view()); }

    const char* data() const { return on_heap() ? heap_pointer() : bytes_; }
    std::size_t size() const
    {
        if (on_heap()) {
            std::uint32_t length = 0;
            std::memcpy(&length, bytes_ + sizeof(char*), sizeof length);
            return length;
        }
        return small_capacity - static_cast<unsigned char>(bytes_[small_capacity]);
    }
    bool empty() const { return size() == 0; }

    friend bool operator==(const EntryName& a, const EntryName& b) { return a.view() == b.view(); }
    friend bool operator==(const EntryName& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const EntryName& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const EntryName& a, const char* b) { return a.view() == b; }

private:
    static constexpr std::size_t small_capacity = 15;
    // The last byte: 15 less the length of a name held inside, or `heap_tag`.
    static constexpr unsigned char heap_tag = 0x80;

    bool on_heap() const { return static_cast<unsigned char>(bytes_[small_capacity]) == heap_tag; }
    const char* heap_pointer() const
    {
        const char* pointer = nullptr;
        std::memcpy(&pointer, bytes_, sizeof pointer);
        return pointer;
    }
    void set_small_size(std::size_t length)
    {
        bytes_[length] = '\0';
        bytes_[small_capacity] = static_cast<char>(small_capacity - length);
    }
    void assign(std::string_view text)
    {
        if (text.size() <= small_capacity) {
            std::memcpy(bytes_, text.data(), text.size());
            set_small_size(text.size());
            return;
        }
        char* pointer = new char[text.size() + 1];
        std::memcpy(pointer, text.data(), text.size());
        pointer[text.size()] = '\0';
        const auto length = static_cast<std::uint32_t>(text.size());
        std::memcpy(bytes_, &pointer, sizeof pointer);
        std::memcpy(bytes_ + sizeof pointer, &length, sizeof length);
        bytes_[small_capacity] = static_cast<char>(heap_tag);
    }
    void release() noexcept
    {
        if (on_heap()) {
            delete[] heap_pointer();
        }
    }
    void swap(EntryName& other) noexcept
    {
        char held[sizeof bytes_];
        std::memcpy(held, bytes_, sizeof bytes_);
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memcpy(other.bytes_, held, sizeof bytes_);
    }

    char bytes_[small_capacity + 1];
};

static_assert(sizeof(EntryName) == 16);

} // namespace FileSync
