#include "ui/common/LinkPolicy.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

bool LinkPolicy::isWebLink(const QUrl& url) {
    // QUrl lowers the scheme while parsing.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool LinkPolicy::isWebLink(const QString& url) {
    return isWebLink(QUrl(url, QUrl::StrictMode));
}

bool LinkPolicy::openWebLink(const QUrl& url) {
    if (!isWebLink(url)) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool LinkPolicy::openWebLink(const QString& url) {
    return openWebLink(QUrl(url, QUrl::StrictMode));
}
