// The fuzzers' view of their input: numbers and short texts taken from the
// front, zeros once it runs out, so that every input means something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvhtml::core::fuzzing {

class fuzz_input {
public:
    fuzz_input(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A number below n (n > 0).
    size_t below(size_t n) {
        size_t v = byte();
        if (n > 256) v = v << 8 | byte();
        return v % n;
    }
    bool chance(unsigned in_256) { return byte() < in_256; }
    // Up to max bytes, as they come.
    std::string text(size_t max) {
        size_t n = below(max + 1);
        std::string out;
        while (n-- && !empty()) out += static_cast<char>(byte());
        return out;
    }
    template <class T, size_t N>
    const T& one_of(const T (&table)[N]) {
        return table[below(N)];
    }
    std::string_view rest() {
        std::string_view r(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
        at_ = size_;
        return r;
    }

private:
    const std::uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace kvhtml::core::fuzzing
