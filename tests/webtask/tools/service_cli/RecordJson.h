#pragma once

#include "core/Any.h"
#include "core/Dictionary.h"
#include "webtask/model/Broadcast.h"
#include "webtask/model/Forward.h"
#include "webtask/model/TunnelServer.h"
#include "webtask/model/User.h"

namespace qk::cli {

// The records as JSON objects with the web API's member names; times in
// whole seconds. A forward's tunnel key is a credential: it appears only
// masked, as the tunnel engine's log shows it.
class RecordJson {
public:
    static core::Dictionary<core::Any> of(const webtask::User& user);
    static core::Dictionary<core::Any> of(const webtask::TunnelServer& server);
    static core::Dictionary<core::Any> of(const webtask::Forward& forward);
    static core::Dictionary<core::Any> of(const webtask::Broadcast& broadcast);

    // A JSON array of the records.
    template <typename Record> static core::Array<core::Any> list(const core::Array<Record>& records) {
        core::Array<core::Any> out;
        for (const Record& record : records) {
            out.append(core::Any(of(record)));
        }
        return out;
    }
};

} // namespace qk::cli
