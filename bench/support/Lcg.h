#pragma once

// A small deterministic generator, so every run of a benchmark measures the
// same data.

namespace qk::bench {

class Lcg {
public:
    unsigned next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(m_state >> 33);
    }

private:
    unsigned long long m_state = 20240601;
};

} // namespace qk::bench
