#pragma once

// An IHttpAccess that answers from a list of prepared responses and records
// every request, for the web-client tests that need no network.

#include <vector>

#include "net/channel/HttpRequest.h"
#include "net/channel/HttpResponse.h"
#include "util/IHttpAccess.h"

namespace qk::test {

class FakeHttpAccess : public util::IHttpAccess {
public:
    struct Seen {
        net::HttpRequest request;
        bool https;
        int timeoutMs;
    };

    bool request(const net::HttpRequest& request, net::HttpResponse* response, bool https,
                 int timeoutMs) override {
        seen.push_back({request, https, timeoutMs});
        if (https || next >= answers.size()) {
            return false;
        }
        *response = answers[next++];
        return true;
    }

    // A response with the status, reason, headers and body.
    static net::HttpResponse
    answer(int status, const char16_t* reason, const core::Binary& body = core::Binary(),
           const std::vector<std::pair<const char16_t*, const char16_t*>>& headers = {}) {
        net::HttpResponse response;
        response.version = core::String(u"HTTP/1.1");
        response.status = status;
        response.reason = core::String(reason);
        for (const auto& [name, value] : headers) {
            core::String& stored = response.headers[core::String(name)];
            if (!stored.isEmpty()) {
                stored.append(core::String(u"\r\n"));
            }
            stored.append(core::String(value));
        }
        response.body = body;
        return response;
    }

    std::vector<net::HttpResponse> answers;
    size_t next = 0;
    std::vector<Seen> seen;
};

} // namespace qk::test
