#pragma once
// The numbers the C library's rand() gives after srand(seed) on the system
// the game is built for, from a generator of one's own: rand() keeps one
// stream for the whole process, which two games side by side would share.
// The numbers must be the library's own, draw for draw: the lab's model
// replays were recorded by glibc's, and a Windows game draws what msvcrt's
// rand() drew. Not safe to share between threads; each game holds its own.

#include <array>
#include <cstdint>

#ifdef _WIN32

// msvcrt: a 32-bit linear congruence, its high bits 16 to 30 returned.
class SystemRandom {
public:
    static constexpr std::int32_t kMax = 32767;  // RAND_MAX there

    explicit SystemRandom(unsigned seed) : state(seed) {}

    std::int32_t next() {
        state = state * 214013u + 2531011u;
        return static_cast<std::int32_t>((state >> 16) & 0x7fff);
    }

private:
    std::uint32_t state;
};

#else

// glibc: additive feedback over 31 words, r[i] = r[i-3] + r[i-31] modulo
// 2^32, filled from the seed by the minimal standard congruence 16807 and
// run 310 draws before the first one is given; the lowest bit, the least
// random, is dropped.
class SystemRandom {
public:
    static constexpr std::int32_t kMax = 2147483647;  // RAND_MAX there

    explicit SystemRandom(unsigned seed) {
        // Seed 0 would fill every word with 0; glibc takes 1 instead.
        std::int32_t word = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
        words[0] = static_cast<std::uint32_t>(word);
        for (std::size_t i = 1; i < kWords; ++i) {
            // 16807 * word modulo 2^31 - 1 without overflowing 32 bits;
            // a seed above 2^31 starts negative, and the division then
            // truncates towards zero as glibc's does.
            const std::int32_t hi = word / 127773, lo = word % 127773;
            word = 16807 * lo - 2836 * hi;
            if (word < 0)
                word += 2147483647;
            words[i] = static_cast<std::uint32_t>(word);
        }
        front = kSeparation;
        rear = 0;
        for (int i = 0; i < 10 * static_cast<int>(kWords); ++i)
            next();
    }

    std::int32_t next() {
        const std::uint32_t value = words[front] += words[rear];
        front = front + 1 == kWords ? 0 : front + 1;
        rear = rear + 1 == kWords ? 0 : rear + 1;
        return static_cast<std::int32_t>(value >> 1);
    }

private:
    static constexpr std::size_t kWords = 31;
    static constexpr std::size_t kSeparation = 3;
    std::array<std::uint32_t, kWords> words{};
    std::size_t front;  // the word that takes the sum and is returned
    std::size_t rear;   // kSeparation words behind it, around the ring
};

#endif
