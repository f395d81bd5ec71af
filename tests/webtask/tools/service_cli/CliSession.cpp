/*
 * Encodes results as JSON lines on standard output and keeps the latest failure text, which the
 * caller reads through error() after a command returns false.
 */
#include "tests/webtask/tools/service_cli/CliSession.h"

#include <cstdio>

#include "core/Binary.h"
#include "core/Integer.h"
#include "core/JSON.h"
#include "webtask/service/Client.h"

namespace qk::cli {

using core::String;

void CliSession::print(const core::Dictionary<core::Any>& object) {
    String text;
    core::JSON::encode(object, &text);
    text.append(u'\n');
    const core::Binary bytes = text.toBinary();
    // The length is that of the converted bytes, which can exceed the character count.
    std::fwrite(bytes.data(), 1, static_cast<size_t>(bytes.length()), stdout);
    std::fflush(stdout);
}

void CliSession::print(const char16_t* key, const core::Any& value) {
    core::Dictionary<core::Any> object;
    object[String(key)] = value;
    print(object);
}

bool CliSession::fail(const String& text) {
    m_error = text;
    return false;
}

bool CliSession::failApi() {
    const webtask::ApiClient& api = m_client->getApiClient();
    // Message "denied" with code 5 becomes "denied (code 5)".
    return fail(api.errorMessage() + u" (code " + core::Integer(api.errorCode()).toString() + u")");
}

} // namespace qk::cli
