#include "ui/logic/app/WebLinks.h"

#include "webtask/util/HostSettings.h"
#include "webtask/util/Version.h"

using qk::core::String;

qk::net::URL WebLinks::sitePage(const char16_t* pathAndQuery) {
    return qk::net::URL(String(u"http://") + webtask::HostSettings::siteHost() + String(pathAndQuery));
}

String WebLinks::siteRoot() {
    return sitePage(u"/").toString();
}

String WebLinks::withTracking(const qk::net::URL& url, const String& sign) {
    qk::net::URL tracked = url;
    qk::core::Dictionary<String> query = qk::net::URL::parseQuery(tracked.query);
    query[String(u"ref")] = String(u"client_v") + webtask::Version::current();
    query[String(u"client_sign")] = sign;
    tracked.query = qk::net::URL::buildQuery(query);
    return tracked.toString();
}
