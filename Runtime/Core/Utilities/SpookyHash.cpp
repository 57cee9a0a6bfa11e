/*
 * Hashes a byte range and two 64-bit seeds into two 64-bit words. Hash128 chooses the path by
 * length: under 192 bytes ShortHash works on four words of state, and from 192 on a State of
 * twelve words takes in 96-byte blocks through Mix and is finished by End. Hash64 and Hash32
 * return part of the same result, with one seed used twice. The seed pointers are input and output
 * at once, so a caller that wants the same hash again must set them again.
 */
#include "Runtime/Core/Utilities/SpookyHash.h"

#include <cstring>

namespace
{
    const size_t kNumVars = 12;                 // words of state
    const size_t kBlockSize = kNumVars * 8;     // bytes mixed per block of the long path
    const size_t kBufferSize = 2 * kBlockSize;  // inputs shorter than this take the short path
    const uint64_t kConst = 0xdeadbeefdeadbeefull;

    // k has to be 1 to 63, because shifting a 64-bit value by 64 is undefined. The callers here
    // pass constants in that range.
    inline uint64_t Rot64(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    inline uint64_t Load64(const uint8_t* p)
    {
        uint64_t value;
        std::memcpy(&value, p, sizeof(value));
        return value;
    }

    inline uint32_t Load32(const uint8_t* p)
    {
        uint32_t value;
        std::memcpy(&value, p, sizeof(value));
        return value;
    }

    // State of the long path. Hash128 fills it from the seeds, and h[0] and h[1] become the
    // result.
    struct State
    {
        uint64_t h[kNumVars];
    };

    // Takes in one block, one word per line. Line i adds data[i] to word i, passes the change to
    // neighbouring words, counted round a ring of twelve, and rotates word i. Each line reads
    // words that earlier lines changed, so neither the order of the lines nor the rotation counts
    // can change without changing the hashes.
    inline void Mix(const uint64_t* data, State& s)
    {
        uint64_t& s0 = s.h[0]; uint64_t& s1 = s.h[1]; uint64_t& s2 = s.h[2]; uint64_t& s3 = s.h[3];
        uint64_t& s4 = s.h[4]; uint64_t& s5 = s.h[5]; uint64_t& s6 = s.h[6]; uint64_t& s7 = s.h[7];
        uint64_t& s8 = s.h[8]; uint64_t& s9 = s.h[9]; uint64_t& s10 = s.h[10]; uint64_t& s11 = s.h[11];

        s0 += data[0];   s2 ^= s10;  s11 ^= s0;  s0 = Rot64(s0, 11);   s11 += s1;
        s1 += data[1];   s3 ^= s11;  s0 ^= s1;   s1 = Rot64(s1, 32);   s0 += s2;
        s2 += data[2];   s4 ^= s0;   s1 ^= s2;   s2 = Rot64(s2, 43);   s1 += s3;
        s3 += data[3];   s5 ^= s1;   s2 ^= s3;   s3 = Rot64(s3, 31);   s2 += s4;
        s4 += data[4];   s6 ^= s2;   s3 ^= s4;   s4 = Rot64(s4, 17);   s3 += s5;
        s5 += data[5];   s7 ^= s3;   s4 ^= s5;   s5 = Rot64(s5, 28);   s4 += s6;
        s6 += data[6];   s8 ^= s4;   s5 ^= s6;   s6 = Rot64(s6, 39);   s5 += s7;
        s7 += data[7];   s9 ^= s5;   s6 ^= s7;   s7 = Rot64(s7, 57);   s6 += s8;
        s8 += data[8];   s10 ^= s6;  s7 ^= s8;   s8 = Rot64(s8, 55);   s7 += s9;
        s9 += data[9];   s11 ^= s7;  s8 ^= s9;   s9 = Rot64(s9, 54);   s8 += s10;
        s10 += data[10]; s0 ^= s8;   s9 ^= s10;  s10 = Rot64(s10, 22); s9 += s11;
        s11 += data[11]; s1 ^= s9;   s10 ^= s11; s11 = Rot64(s11, 46); s10 += s0;
    }

    // Takes no input. It stirs the twelve words round the same ring, each line adding one word to
    // another, folding the sum into a third and rotating the word that was added.
    inline void EndPartial(State& s)
    {
        uint64_t& h0 = s.h[0]; uint64_t& h1 = s.h[1]; uint64_t& h2 = s.h[2]; uint64_t& h3 = s.h[3];
        uint64_t& h4 = s.h[4]; uint64_t& h5 = s.h[5]; uint64_t& h6 = s.h[6]; uint64_t& h7 = s.h[7];
        uint64_t& h8 = s.h[8]; uint64_t& h9 = s.h[9]; uint64_t& h10 = s.h[10]; uint64_t& h11 = s.h[11];

        h11 += h1;  h2 ^= h11;  h1 = Rot64(h1, 44);
        h0 += h2;   h3 ^= h0;   h2 = Rot64(h2, 15);
        h1 += h3;   h4 ^= h1;   h3 = Rot64(h3, 34);
        h2 += h4;   h5 ^= h2;   h4 = Rot64(h4, 21);
        h3 += h5;   h6 ^= h3;   h5 = Rot64(h5, 38);
        h4 += h6;   h7 ^= h4;   h6 = Rot64(h6, 33);
        h5 += h7;   h8 ^= h5;   h7 = Rot64(h7, 10);
        h6 += h8;   h9 ^= h6;   h8 = Rot64(h8, 13);
        h7 += h9;   h10 ^= h7;  h9 = Rot64(h9, 38);
        h8 += h10;  h11 ^= h8;  h10 = Rot64(h10, 53);
        h9 += h11;  h0 ^= h9;   h11 = Rot64(h11, 42);
        h10 += h0;  h1 ^= h10;  h0 = Rot64(h0, 54);
    }

    // The last block is only added to the state, not passed through Mix. The three EndPartial
    // passes then spread it before h[0] and h[1] are taken as the result.
    inline void End(const uint64_t* data, State& s)
    {
        for (size_t i = 0; i < kNumVars; ++i)
            s.h[i] += data[i];
        EndPartial(s);
        EndPartial(s);
        EndPartial(s);
    }

    // Twelve steps over four words: each rotates a word, adds the next one and folds the sum into
    // the word two places on. The names stand for positions, so the caller's argument order
    // matters.
    inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
    {
        h2 = Rot64(h2, 50);  h2 += h3;  h0 ^= h2;
        h3 = Rot64(h3, 52);  h3 += h0;  h1 ^= h3;
        h0 = Rot64(h0, 30);  h0 += h1;  h2 ^= h0;
        h1 = Rot64(h1, 41);  h1 += h2;  h3 ^= h1;
        h2 = Rot64(h2, 54);  h2 += h3;  h0 ^= h2;
        h3 = Rot64(h3, 48);  h3 += h0;  h1 ^= h3;
        h0 = Rot64(h0, 38);  h0 += h1;  h2 ^= h0;
        h1 = Rot64(h1, 37);  h1 += h2;  h3 ^= h1;
        h2 = Rot64(h2, 62);  h2 += h3;  h0 ^= h2;
        h3 = Rot64(h3, 34);  h3 += h0;  h1 ^= h3;
        h0 = Rot64(h0, 5);   h0 += h1;  h2 ^= h0;
        h1 = Rot64(h1, 36);  h1 += h2;  h3 ^= h1;
    }

    // Final stirring of the short path, without new input. The last two lines update h0 and h1,
    // the words ShortHash returns.
    inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
    {
        h3 ^= h2;  h2 = Rot64(h2, 15);  h3 += h2;
        h0 ^= h3;  h3 = Rot64(h3, 52);  h0 += h3;
        h1 ^= h0;  h0 = Rot64(h0, 26);  h1 += h0;
        h2 ^= h1;  h1 = Rot64(h1, 51);  h2 += h1;
        h3 ^= h2;  h2 = Rot64(h2, 28);  h3 += h2;
        h0 ^= h3;  h3 = Rot64(h3, 9);   h0 += h3;
        h1 ^= h0;  h0 = Rot64(h0, 47);  h1 += h0;
        h2 ^= h1;  h1 = Rot64(h1, 54);  h2 += h1;
        h3 ^= h2;  h2 = Rot64(h2, 32);  h3 += h2;
        h0 ^= h3;  h3 = Rot64(h3, 25);  h0 += h3;
        h1 ^= h0;  h0 = Rot64(h0, 63);  h1 += h0;
    }

    // hash1 and hash2 bring in the seeds and take away the result. Of each 32 bytes, the first 16
    // go into c and d before ShortMix and the other 16 into a and b after it, to be stirred by the
    // next ShortMix or by ShortEnd.
    void ShortHash(const uint8_t* p, size_t length, uint64_t* hash1, uint64_t* hash2)
    {
        size_t remainder = length % 32;
        uint64_t a = *hash1;
        uint64_t b = *hash2;
        uint64_t c = kConst;
        uint64_t d = kConst;

        // 55 bytes, for example, give a remainder of 23: the loop runs once, the 16-byte step
        // takes it down to 7, and the switch starts at case 7.
        if (length > 15)
        {
            const uint8_t* end = p + (length / 32) * 32;
            for (; p < end; p += 32)
            {
                c += Load64(p);
                d += Load64(p + 8);
                ShortMix(a, b, c, d);
                a += Load64(p + 16);
                b += Load64(p + 24);
            }
            // Brings remainder down to 0..15, the range the switch covers.
            if (remainder >= 16)
            {
                c += Load64(p);
                d += Load64(p + 8);
                ShortMix(a, b, c, d);
                p += 16;
                remainder -= 16;
            }
        }

        // The last 0..15 bytes and the length.
        d += uint64_t(length) << 56;
        // The length went into the top byte of d, where it fits because lengths here are below
        // 192. Bytes 8 to 14 of the tail go into the seven bytes below it, and bytes 0 to 7 go
        // into c.
        switch (remainder)
        {
            case 15: d += uint64_t(p[14]) << 48; [[fallthrough]];
            case 14: d += uint64_t(p[13]) << 40; [[fallthrough]];
            case 13: d += uint64_t(p[12]) << 32; [[fallthrough]];
            // One load covers bytes 8 to 11 and another bytes 0 to 7, so this case must break:
            // falling through would add bytes 8 to 10 a second time.
            case 12: d += Load32(p + 8); c += Load64(p); break;
            case 11: d += uint64_t(p[10]) << 16; [[fallthrough]];
            case 10: d += uint64_t(p[9]) << 8; [[fallthrough]];
            case 9: d += uint64_t(p[8]); [[fallthrough]];
            case 8: c += Load64(p); break;
            case 7: c += uint64_t(p[6]) << 48; [[fallthrough]];
            case 6: c += uint64_t(p[5]) << 40; [[fallthrough]];
            case 5: c += uint64_t(p[4]) << 32; [[fallthrough]];
            case 4: c += Load32(p); break;
            case 3: c += uint64_t(p[2]) << 16; [[fallthrough]];
            case 2: c += uint64_t(p[1]) << 8; [[fallthrough]];
            case 1: c += uint64_t(p[0]); break;
            // Reached with no bytes left over, which includes an empty input.
            case 0:
                c += kConst;
                d += kConst;
                break;
            default: break;
        }
        ShortEnd(a, b, c, d);
        *hash1 = a;
        *hash2 = b;
    }
}

void SpookyHash::Hash128(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (length < kBufferSize)
    {
        ShortHash(bytes, length, seed1, seed2);
        return;
    }

    State s;
    // The two seeds and the constant repeat every three words, so each fills four of the twelve.
    s.h[0] = s.h[3] = s.h[6] = s.h[9] = *seed1;
    s.h[1] = s.h[4] = s.h[7] = s.h[10] = *seed2;
    s.h[2] = s.h[5] = s.h[8] = s.h[11] = kConst;

    uint64_t block[kNumVars];
    // length is at least 192 here, so there are two or more whole blocks. For 200 bytes there are
    // two, with 8 bytes left over.
    const size_t wholeBlocks = length / kBlockSize;
    for (size_t i = 0; i < wholeBlocks; ++i)
    {
        // Copied so that data of any alignment reads the same.
        std::memcpy(block, bytes + i * kBlockSize, kBlockSize);
        Mix(block, s);
    }

    // The final partial block, zero-padded, with its length in the last byte.
    const size_t remainder = length - wholeBlocks * kBlockSize;
    // remainder is 0 to 95, so the last byte of block is free for the count. A length that divides
    // evenly by 96 still ends with a block of zeros.
    std::memset(block, 0, sizeof(block));
    std::memcpy(block, bytes + wholeBlocks * kBlockSize, remainder);
    // The count tells padding from data: without it, 8 zero bytes and 9 zero bytes at the end
    // would give the same final block.
    reinterpret_cast<uint8_t*>(block)[kBlockSize - 1] = static_cast<uint8_t>(remainder);
    End(block, s);

    *seed1 = s.h[0];
    *seed2 = s.h[1];
}

uint64_t SpookyHash::Hash64(const void* data, size_t length, uint64_t seed)
{
    uint64_t hash1 = seed;
    uint64_t hash2 = seed;
    Hash128(data, length, &hash1, &hash2);
    return hash1;
}

uint32_t SpookyHash::Hash32(const void* data, size_t length, uint32_t seed)
{
    // The seed widens with a zero upper half, so the result is the low half of what Hash64 gives
    // for the same number.
    uint64_t hash1 = seed;
    uint64_t hash2 = seed;
    Hash128(data, length, &hash1, &hash2);
    return static_cast<uint32_t>(hash1);
}
