#include "codec/body_decoder.h"

#include "codec/codec.h"
#include "codec/format.h"
#include "codec/kernel_choice.h"
#include "codec/vector_kernels.h"

#include <algorithm>
#include <cstring>

namespace orvelin::codec {

namespace {

struct Group {
    std::int32_t first;   // -34..255
    std::int32_t second;  // -34..255
    std::size_t width;
};

// Reads the group at `at` from four characters known to be readable. Only
// 96 opens an escaped first value and only 146 an escaped second one. The
// branches let the processor run ahead to the next group; arithmetic
// without them makes every group wait for the previous one's width.
inline Group readGroup(const unsigned char* at) {
    Group group{at[0], at[1], 2};
    if (group.first == format::kFirstPrefix) {
        group.first = at[1] - format::kEscapeShift;
        group.second = at[2];
        group.width = 3;
    }
    if (group.second == format::kSecondPrefix) {
        group.second = at[group.width] - format::kEscapeShift;
        group.width += 1;
    }
    return group;
}

// Near the end, characters past the text read as 0.
inline Group readGroupAt(const unsigned char* text, std::size_t size, std::size_t i) {
    if (i + 4 <= size) return readGroup(text + i);
    unsigned char padded[4] = {0, 0, 0, 0};
    if (i < size) std::memcpy(padded, text + i, size - i);
    return readGroup(padded);
}

template <std::int32_t CodeLength, bool OddDigest>
inline unsigned char plainCharacter(const Group& group, std::int32_t positionAndDigest) {
    const std::int32_t v = OddDigest ? group.first * format::kPairBase + group.second
                                     : group.second * format::kPairBase + group.first;
    // Two truncating divisions by L equal one by L * L; a damaged text can
    // make the dividend negative, and only the low 8 bits are kept.
    return static_cast<unsigned char>((v - positionAndDigest) / (CodeLength * CodeLength));
}

struct Run {
    const unsigned char* in;
    std::size_t size;
    std::size_t stop;
    unsigned char* out;
    std::size_t outputRoom;
};

// Walks the groups one by one; the vector kernel, where there is one, takes
// whole blocks of well-formed groups in between.
template <std::int32_t CodeLength, bool OddDigest>
std::size_t decodeGroups(const Run& run, std::size_t period, const std::int32_t* positions, std::size_t& next) {
    [[maybe_unused]] const bool vectorKernels = vectorKernelsEnabled();
    std::size_t i = 0;
    std::size_t written = 0;
    while (i < run.stop) {
#if ORVELIN_CODEC_HAS_VECTOR_KERNELS
        if (vectorKernels) {
            vector::DecodeProgress progress{i, period, written};
            vector::decodeBlocks(run.in, run.stop, positions, CodeLength * CodeLength, OddDigest, run.out,
                                 run.outputRoom, progress);
            i = progress.position;
            period = progress.period;
            written = progress.written;
        }
#endif
        // Past a damaged block the vector kernel takes over again soon.
        const std::size_t walkEnd = std::min(run.stop, i + 64);
        while (i < walkEnd) {
            const Group group = readGroupAt(run.in, run.size, i);
            run.out[written++] = plainCharacter<CodeLength, OddDigest>(group, positions[period]);
            period = advancePeriod(period, 1);
            i += group.width;
        }
    }
    next = i;
    return written;
}

template <std::int32_t CodeLength>
std::size_t decodeGroupsFor(bool oddDigest, const Run& run, std::size_t period, const std::int32_t* positions,
                            std::size_t& next) {
    return oddDigest ? decodeGroups<CodeLength, true>(run, period, positions, next)
                     : decodeGroups<CodeLength, false>(run, period, positions, next);
}

}  // namespace

CheckPart locateCheckPart(std::size_t size, unsigned char beforeLast, unsigned char last) {
    if (size >= 2 && format::isPrefix(beforeLast)) return {size - 2, last - format::kEscapeShift};
    return {size - 1, last};
}

bool passesCheck(unsigned char first, unsigned char middle, const CheckPart& part) {
    return first * middle % format::kPairBase == part.expected;
}

BodyDecoder::BodyDecoder(std::string_view code)
    : digest_(KeyDigest(code)), codeLength_(code.size()), positions_(digest_) {}

// The digest (the position table wipes itself).
BodyDecoder::~BodyDecoder() { platform::wipeMemory(&digest_, sizeof digest_); }

// The division by a constant L * L is much cheaper than by a variable.
std::size_t BodyDecoder::decodeBody(const unsigned char* in, std::size_t size, std::size_t stop,
                                    std::size_t firstPair, unsigned char* out, std::size_t& next) const {
    const Run run{in, size, stop, out, outputRoom(stop)};
    const std::size_t period = firstPair % format::kPositionPeriod;
    const bool odd = digest_ % 2 != 0;
    switch (codeLength_) {
    case 6: return decodeGroupsFor<6>(odd, run, period, positions_.values, next);
    case 7: return decodeGroupsFor<7>(odd, run, period, positions_.values, next);
    case 8: return decodeGroupsFor<8>(odd, run, period, positions_.values, next);
    case 9: return decodeGroupsFor<9>(odd, run, period, positions_.values, next);
    default: return decodeGroupsFor<10>(odd, run, period, positions_.values, next);
    }
}

}  // namespace orvelin::codec
