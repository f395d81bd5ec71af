#include "webtask/model/Player.h"

namespace webtask {

using qk::core::Any;
using qk::core::Dictionary;
using qk::core::String;

void Player::setAddress(const String& text) {
    if (qk::net::IpAddress::isValid(text)) {
        ip = qk::net::IpAddress(text);
        ipText = String();
    } else {
        ip = qk::net::IpAddress();
        ipText = text;
    }
}

String Player::address() const {
    return ipText.isEmpty() ? ip.toString() : ipText;
}

void Player::toDictionary(Dictionary<Any>* out) const {
    if (out == nullptr) {
        return;
    }
    out->clear();
    (*out)[String(u"create_time")] = create_time.seconds();
    (*out)[String(u"ip")] = address();
    (*out)[String(u"login_time")] = login_time.seconds();
    (*out)[String(u"logout_time")] = logout_time.seconds();
    (*out)[String(u"name")] = name;
    (*out)[String(u"online_time")] = online_time;
}

} // namespace webtask
