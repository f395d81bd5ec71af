/*
 * Converts by UTF-16 units with explicit lengths.
 */
#include "ui/QtText.h"

QString toQString(const qk::core::String& text) {
    return QString::fromUtf16(text.data(), text.length());
}

qk::core::String fromQString(const QString& text) {
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    // For "ab", NUL, "cd" the length is 2; without a NUL indexOf gives -1.
    qsizetype length = text.indexOf(QChar(u'\0'));
    if (length < 0) {
        length = text.size();
    }
    return qk::core::String(units, static_cast<int>(length));
}
