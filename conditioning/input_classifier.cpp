#include "input_classifier.h"

#include <bit>

namespace orvane {

namespace {

// The counts below are population counts of the masks: a processor's own instruction where it has
// one, a library routine (a few times slower, a twentieth of the conditioner's time) where not.
// (Not under ThreadSanitizer, whose instrumented resolver runs before its runtime is up.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("popcnt", "default")))
#endif
std::int64_t
Ones(std::uint64_t bits) {
    return std::popcount(bits);
}

}  // namespace

void InputClassifier::Count(std::size_t n) {
    const std::size_t words = (n + 63) / 64;
    for (std::size_t w = 0; w < words; ++w) {
        const std::size_t bits = w + 1 < words ? 64 : n - 64 * w;
        const std::uint64_t valid = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
        // Near the baseline: within a quarter of the peak.
        near_ += static_cast<std::int64_t>(bits) - Ones(bands_.half[w]);
        // Resting on it: this sample and the one before within an eighth of the peak.
        const std::uint64_t close = ~bands_.quarter[w] & valid;
        resting_ += Ones(close & ((close << 1) | (lastClose_ ? 1u : 0u)));
        lastClose_ = ((close >> (bits - 1)) & 1) != 0;
        // The excursions: where a run beyond half the peak starts, in order.
        const std::uint64_t pos = bands_.pos[w];
        const std::uint64_t neg = bands_.neg[w];
        const std::uint64_t posStarts = pos & ~((pos << 1) | (inPositive_ ? 1u : 0u));
        const std::uint64_t negStarts = neg & ~((neg << 1) | (inNegative_ ? 1u : 0u));
        const std::uint64_t starts = posStarts | negStarts;
        // Each start's sign against the one before it, without a loop over the starts (a
        // branch per excursion, mispredicted about once a word): the sign of the last start at
        // or below each bit, spread upwards in six doubling steps.
        std::uint64_t known = starts;
        std::uint64_t positive = posStarts;
        for (unsigned k = 1; k < 64; k *= 2) {
            positive |= (positive << k) & ~known;
            known |= known << k;
        }
        // The sign before each bit: within the word, or the last start of the words before.
        const std::uint64_t carriedKnown = lastSign_ != 0 ? ~std::uint64_t{0} : 0;
        const std::uint64_t carriedPositive = lastSign_ > 0 ? ~std::uint64_t{0} : 0;
        const std::uint64_t beforeKnown = (known << 1) | (carriedKnown & ~(known << 1));
        const std::uint64_t beforePositive = (positive << 1) | (carriedPositive & ~(known << 1));
        const std::uint64_t judged = starts & beforeKnown;
        excursions_ += Ones(judged);
        alternations_ += Ones(judged & (beforePositive ^ posStarts));
        if (starts != 0) {
            lastSign_ = (positive >> 63) != 0 ? 1 : -1;
        }
        inPositive_ = ((pos >> (bits - 1)) & 1) != 0;
        inNegative_ = ((neg >> (bits - 1)) & 1) != 0;
    }
    samples_ += static_cast<std::int64_t>(n);
}

void InputClassifier::Measure(const std::int32_t* x, std::size_t n) {
    if (threshold_ <= 0 || n == 0) {
        return;
    }
    kernels_.bands(x, n, threshold_, bands_);
    Count(n);
}

void InputClassifier::EndBlock(std::int32_t peak) {
    excursionSum_ += excursions_ - excursionSum_ / 8;
    alternationSum_ += alternations_ - alternationSum_ / 8;
    nearSum_ += near_ - nearSum_ / 8;
    restingSum_ += resting_ - restingSum_ / 8;
    sampleSum_ += samples_ - sampleSum_ / 8;
    excursions_ = alternations_ = near_ = resting_ = samples_ = 0;
    threshold_ = peak / 2;
}

bool InputClassifier::Alternating() const {
    // Some sixteen excursions (a few cells) before the share means anything.
    return excursionSum_ >= 16 && alternationSum_ * 100 >= excursionSum_ * kAlternatingShare;
}

bool InputClassifier::ReturnsToBaseline() const {
    return Alternating() && restingSum_ * 100 >= sampleSum_ * kRestingShare;
}

bool InputClassifier::ImpulseTrain() const {
    return Alternating() && nearSum_ * 100 >= sampleSum_ * kImpulseShare;
}

}  // namespace orvane
