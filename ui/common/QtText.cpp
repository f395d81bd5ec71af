#include "ui/common/QtText.h"

QString toQString(const qk::core::String& text) {
    // Not QString::fromUtf16, which takes a leading U+FEFF or U+FFFE for a
    // byte-order mark (dropping it, or swapping every unit after it).
    return QString(reinterpret_cast<const QChar*>(text.data()), text.length());
}

qk::core::String fromQString(const QString& text) {
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype length = text.indexOf(QChar(u'\0'));
    if (length < 0) {
        length = text.size();
    }
    return qk::core::String(units, static_cast<int>(length));
}
