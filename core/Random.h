#pragma once

namespace qk::core {

// Pseudo-random generator with a 31-bit state: s = 48271 * s mod (2^31 - 1)
// in Schrage's form, plus the additive 17517 of this generator. Results are
// reproducible from a seed. A plain value: owned and used by one thread.
class Random {
public:
    // Seeded from the calling thread's C-runtime style generator.
    Random();
    // A negative seed has 2147483647 added.
    explicit Random(int seed);

    // One step; the new state.
    int next();
    // 0 for n <= 0 (no step); else one step and the state mod n.
    int next(int n);
    // A value in [low, high); low without a step when high - low <= 0.
    int next(int low, int high);
    // Two steps: the first result times 2^32 plus the second.
    long long nextInt64();
    long long nextInt64(long long n);
    long long nextInt64(long long low, long long high);
    // One step; the state divided by 2147483647, in [0, 1].
    double nextDouble();

private:
    int m_state;
};

} // namespace qk::core
