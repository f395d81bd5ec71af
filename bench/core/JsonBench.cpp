// Decodes and encodes a 1 MiB document shaped like the account API's replies
// (arrays of records with texts and numbers) with our JSON and with
// nlohmann::json in the same run, and prints the times and their ratio
// (nlohmann / ours: above 1 means ours is faster).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/Lcg.h"
#include "core/Binary.h"
#include "core/JSON.h"
#include "core/String.h"

using qk::core::Any;
using qk::core::Binary;
using qk::core::Dictionary;
using qk::core::JSON;
using qk::core::String;

using qk::bench::Lcg;

namespace {

// Builds one synthetic reply text, parses it once into a shared dictionary, and times small
// lambdas that decode or encode from those shared inputs. The lambdas capture by reference, so
// main prepares the text, its UTF-8 bytes and the dictionary first and keeps them unchanged while
// measure runs. Each Timing holds its own best figure, which measure updates through pointers and
// report reads afterwards. Without nlohmann::json the peer timings are empty operations and their
// null baselines make report print our figure alone.
std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// One reply body: the "code"/"msg" envelope around lists of forwards, tunnel
// servers and broadcasts, with Chinese captions and escaped texts as the
// service sends them.
std::string makeDocument(size_t targetBytes) {
    Lcg random;
    const char* captions[] = {"华东电信一区", "华南联通", "North America 1", "香港 BGP", "Tokyo"};
    std::string forwards, servers, broadcasts;
    int id = 1000;
    // The size is tested before each record is built, so the lists end at or just past the target.
    // The envelope added at the end comes on top of that.
    while (forwards.size() + servers.size() + broadcasts.size() < targetBytes) {
        std::string caption = captions[random.next() % 5];
        std::string domain = "t" + std::to_string(random.next() % 90 + 10) + ".tunnel.example.net";
        std::string record =
            "{\"id\":" + std::to_string(++id) + ",\"user_id\":" + std::to_string(random.next() % 100000) +
            ",\"tunnel_server_id\":" + std::to_string(random.next() % 40) +
            ",\"tunnel_caption\":" + inQuotes(caption) + ",\"tunnel_domain\":" + inQuotes(domain) +
            ",\"tunnel_bind_port\":" + std::to_string(20000 + random.next() % 40000) + ",\"tunnel_key\":\"" +
            std::to_string(random.next()) + std::to_string(random.next()) + "\",\"tunnel_connect_host\":" +
            inQuotes("10.0." + std::to_string(random.next() % 256) + "." +
                     std::to_string(random.next() % 256)) +
            ",\"tunnel_connect_port\":" + std::to_string(7000 + random.next() % 100) +
            ",\"create_time\":" + std::to_string(1600000000 + random.next() % 100000000) +
            ",\"update_time\":" + std::to_string(1600000000 + random.next() % 100000000) + "}";
        // The comma goes in front of each record but the first, which leaves no trailing comma for
        // a strict parser to reject.
        forwards += (forwards.empty() ? "" : ",") + record;
        // The first record has id 1001, so the first server comes with id 1004 and the first
        // broadcast with 1008: four servers and one broadcast for every 16 forwards.
        if (id % 4 == 0) {
            // "load" joins two integers with a dot, so 417 and 5 give 417.5. This puts fractional
            // numbers beside the integers in the text.
            std::string server = "{\"id\":" + std::to_string(id) +
                                 ",\"is_active\":" + (random.next() % 2 ? "true" : "false") +
                                 ",\"caption\":" + inQuotes(caption) + ",\"domain\":" + inQuotes(domain) +
                                 ",\"connect_host\":" + inQuotes(domain) +
                                 ",\"connect_port\":" + std::to_string(7000 + random.next() % 100) +
                                 ",\"load\":" + std::to_string(random.next() % 1000) + "." +
                                 std::to_string(random.next() % 100) + "}";
            servers += (servers.empty() ? "" : ",") + server;
        }
        if (id % 16 == 0) {
            // The doubled backslashes leave real JSON escapes in the text (quotes around the id, a
            // line end, slashes in the url), so the decoder has to unescape and cannot just copy.
            std::string broadcast =
                "{\"title\":\"维护通知：\\\"" + std::to_string(id) +
                "\\\" 号节点今晚升级\\r\\n请提前保存\",\"url\":\"https:\\/\\/example.net\\/n\\/" +
                std::to_string(id) + "\",\"color\":\"#FF" + std::to_string(random.next() % 9000 + 1000) +
                "\"}";
            broadcasts += (broadcasts.empty() ? "" : ",") + broadcast;
        }
    }
    // "total" carries the last id and not a count: after three forwards it would be 1003.
    return "{\"code\":0,\"msg\":\"ok\",\"data\":{\"forwards\":[" + forwards + "],\"tunnel_servers\":[" +
           servers + "],\"broadcasts\":[" + broadcasts + "],\"total\":" + std::to_string(id) + "}}";
}

// One measured operation: the best time over the rounds, in milliseconds.
struct Timing {
    std::function<void()> operation;
    // Starts far above a real time, so the first round replaces it.
    double best = 1e30;

    // Locals of the operation are destroyed before the second clock reading, so the cost of
    // freeing a decoded value or an output text is part of the figure.
    void runOnce() {
        auto start = std::chrono::steady_clock::now();
        operation();
        auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
};

// The rounds alternate between all operations, so a burst of load from other
// programs on the machine touches every figure alike; the best round counts.
void measure(const std::vector<Timing*>& timings, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        for (Timing* timing : timings) {
            timing->runOnce();
        }
    }
}

void report(const char* what, const Timing& ours, const Timing& theirs) {
    std::printf("%-36s ours %8.3f ms   nlohmann %8.3f ms   nlohmann/ours %.2f\n", what, ours.best,
                theirs.best, theirs.best / ours.best);
}

} // namespace

int main() {
    const std::string utf8 = makeDocument(1 << 20);
    std::printf("document: %zu bytes of UTF-8\n", utf8.size());

    Binary bytes(utf8.data(), static_cast<int>(utf8.size()));
    String text = bytes.toString();
    Dictionary<Any> decoded;
    if (!JSON::decode(text, &decoded)) {
        std::printf("decode failed\n");
        return 1;
    }
    String encoded;
    JSON::encode(decoded, &encoded, false);

    Timing oursDecode{[&] {
        Dictionary<Any> value;
        JSON::decode(text, &value);
    }};
    Timing oursDecodeUtf8{[&] {
        Dictionary<Any> value;
        JSON::decode(bytes.toString(), &value);
    }};
    Timing oursEncode{[&] {
        String out;
        JSON::encode(decoded, &out, false);
    }};
    Timing oursEncodeUtf8{[&] {
        String out;
        JSON::encode(decoded, &out, false);
        Binary wire = out.toBinary();
    }};
    Timing oursPretty{[&] {
        String out;
        JSON::encode(decoded, &out, true);
    }};
    nlohmann::json document = nlohmann::json::parse(utf8);
    Timing theirsDecode{[&] { nlohmann::json value = nlohmann::json::parse(utf8); }};
    Timing theirsEncode{[&] { std::string out = document.dump(); }};
    Timing theirsPretty{[&] { std::string out = document.dump(1, '\t'); }};
    // Each group alternates like with like, so the cost of giving back and
    // refaulting large blocks falls on both sides alike.
    const int rounds = 30;
    measure({&oursDecode, &theirsDecode, &oursDecodeUtf8, &theirsDecode}, rounds);
    measure({&oursEncode, &theirsEncode, &oursEncodeUtf8, &theirsEncode}, rounds);
    measure({&oursPretty, &theirsPretty}, rounds);

    report("decode (String text)", oursDecode, theirsDecode);
    report("decode (UTF-8 bytes, with convert)", oursDecodeUtf8, theirsDecode);
    report("encode (String text)", oursEncode, theirsEncode);
    report("encode (to UTF-8 bytes)", oursEncodeUtf8, theirsEncode);
    report("encode pretty (TABs)", oursPretty, theirsPretty);
    return 0;
}
