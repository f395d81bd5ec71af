#pragma once

class QString;
class QUrl;

// Links that come from the web API (broadcasts, the login reply, rich text in
// messages) are opened only when they are plain web pages.
class LinkPolicy {
public:
    // http or https (any letter case) with a host.
    static bool isWebLink(const QUrl& url);
    static bool isWebLink(const QString& url);
    // Opens the link in the user's browser when it is a web link; false, and
    // nothing opened, otherwise.
    static bool openWebLink(const QUrl& url);
    static bool openWebLink(const QString& url);
};
