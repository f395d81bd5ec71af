// Times the text string's everyday operations on a 1 MiB text (mixed ASCII and
// Chinese, as console and settings text is) against std::u16string, and its
// UTF-8 conversions against glibc's iconv. Prints each pair and the ratio
// ours / reference: below 1 means we are faster.
//
// Usage: bench_StringBench [rounds]   (default 20; the best round counts)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <iconv.h>

#include "core/Binary.h"
#include "core/String.h"

using qk::core::Binary;
using qk::core::String;

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the optimiser from dropping work whose result is otherwise unused.
volatile long long g_sink = 0;

void keep(long long value) {
    g_sink = g_sink + value;
}

// The best of the rounds, in milliseconds: the least disturbed run.
double bestMs(int rounds, const std::function<void()>& work) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

void report(const char* name, double ours, double reference, const char* against) {
    std::printf("%-34s %9.3f ms  %9.3f ms (%s)  ratio %.2f\n", name, ours, reference, against,
                ours / reference);
}

// About 1 MiB of UTF-8: words of ASCII with a Chinese phrase and a line end
// every few words.
std::u16string makeText() {
    static const char16_t* words[] = {u"server ",
                                      u"player ",
                                      u"joined ",
                                      u"the ",
                                      u"game ",
                                      u"\u670d\u52a1\u5668 ",
                                      u"\u542f\u52a8\u6210\u529f ",
                                      u"port=25565 ",
                                      u"\r\n"};
    std::u16string text;
    std::size_t utf8 = 0;
    unsigned seed = 12345;
    while (utf8 < (1u << 20)) {
        seed = seed * 1103515245u + 12345u;
        const char16_t* w = words[(seed >> 16) % 9];
        for (const char16_t* p = w; *p; ++p) {
            text.push_back(*p);
            utf8 += *p < 0x80 ? 1 : (*p < 0x800 ? 2 : 3);
        }
    }
    return text;
}

// iconv over a whole buffer; returns the bytes written.
std::size_t convert(iconv_t cd, const char* in, std::size_t inBytes, char* out, std::size_t outBytes) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    std::size_t left = outBytes;
    iconv(cd, &src, &inBytes, &dst, &left);
    return outBytes - left;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::u16string reference = makeText();
    const String text(reference);
    const int n = text.length();
    std::printf("text: %d units, %d UTF-8 bytes; best of %d rounds\n", n, text.toBinary().length(), rounds);

    // Append one unit at a time (the JSON reader and scanners build text so).
    report("append unit by unit",
           bestMs(rounds,
                  [&] {
                      String s;
                      for (int i = 0; i < n; ++i) {
                          s.append(text.data()[i]);
                      }
                      keep(s.length());
                  }),
           bestMs(rounds,
                  [&] {
                      std::u16string s;
                      for (int i = 0; i < n; ++i) {
                          s.push_back(reference[i]);
                      }
                      keep(static_cast<long long>(s.size()));
                  }),
           "u16string");

    // Append 64-unit pieces.
    const String piece(text, 0, 64);
    const std::u16string referencePiece = reference.substr(0, 64);
    const int pieces = n / 64;
    report("append 64-unit pieces",
           bestMs(rounds,
                  [&] {
                      String s;
                      for (int i = 0; i < pieces; ++i) {
                          s.append(piece);
                      }
                      keep(s.length());
                  }),
           bestMs(rounds,
                  [&] {
                      std::u16string s;
                      for (int i = 0; i < pieces; ++i) {
                          s.append(referencePiece);
                      }
                      keep(static_cast<long long>(s.size()));
                  }),
           "u16string");

    // Short substrings at spread positions: 48 units, past the small-string
    // buffer of std::u16string, as log lines and values are.
    const int cuts = 100000;
    report("substring (48 units) x100000",
           bestMs(rounds,
                  [&] {
                      for (int i = 0; i < cuts; ++i) {
                          keep(text.substring((i * 7919) % (n - 48), 48).length());
                      }
                  }),
           bestMs(rounds,
                  [&] {
                      for (int i = 0; i < cuts; ++i) {
                          keep(static_cast<long long>(
                              reference.substr(static_cast<std::size_t>((i * 7919) % (n - 48)), 48).size()));
                      }
                  }),
           "u16string");

    // A search that runs through the whole text (the needle is absent).
    const String needle(u"port=65535");
    const std::u16string referenceNeedle(u"port=65535");
    report("indexOf text, whole text", bestMs(rounds, [&] { keep(text.indexOf(needle)); }),
           bestMs(rounds, [&] { keep(static_cast<long long>(reference.find(referenceNeedle))); }),
           "u16string");
    report("indexOf unit, whole text", bestMs(rounds, [&] { keep(text.indexOf(u'#')); }),
           bestMs(rounds, [&] { keep(static_cast<long long>(reference.find(u'#'))); }), "u16string");

    // UTF-8 both ways against iconv.
    iconv_t toUtf8 = iconv_open("UTF-8", "UTF-16LE");
    iconv_t fromUtf8 = iconv_open("UTF-16LE", "UTF-8");
    if (toUtf8 == reinterpret_cast<iconv_t>(-1) || fromUtf8 == reinterpret_cast<iconv_t>(-1)) {
        std::printf("iconv has no UTF-8 / UTF-16LE converter; conversions not compared\n");
        return 0;
    }
    std::vector<char> out(static_cast<std::size_t>(n) * 3 + 16);
    const Binary utf8 = text.toBinary();
    Binary encoded;
    report("UTF-8 encode",
           bestMs(rounds,
                  [&] {
                      text.toBinary(&encoded);
                      keep(encoded.length());
                  }),
           bestMs(rounds,
                  [&] {
                      keep(static_cast<long long>(convert(toUtf8,
                                                          reinterpret_cast<const char*>(reference.data()),
                                                          reference.size() * 2, out.data(), out.size())));
                  }),
           "iconv");
    String decoded;
    report("UTF-8 decode",
           bestMs(rounds,
                  [&] {
                      utf8.toString(&decoded);
                      keep(decoded.length());
                  }),
           bestMs(rounds,
                  [&] {
                      keep(static_cast<long long>(convert(fromUtf8, utf8.data(),
                                                          static_cast<std::size_t>(utf8.length()), out.data(),
                                                          out.size())));
                  }),
           "iconv");
    if (decoded != text) {
        std::printf("round trip FAILED\n");
        return 1;
    }
    iconv_close(toUtf8);
    iconv_close(fromUtf8);
    return 0;
}
