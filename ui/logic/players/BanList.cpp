#include "ui/logic/players/BanList.h"

#include "core/Binary.h"
#include "core/File.h"
#include "core/util/Wildcard.h"

using qk::core::String;
using qk::core::Strings;

BanList::BanList(const String& path) : m_path(path) {}

Strings BanList::rules() const {
    Strings lines(text(), String(u"\n"));
    for (int i = 0; i < lines.count(); ++i) {
        lines[i].trim();
    }
    return lines;
}

bool BanList::match(const String& candidate, String* rule) const {
    const String lower = candidate.toLower();
    const Strings list = rules();
    for (int i = 0; i < list.count(); ++i) {
        if (qk::core::Wildcard::match(lower, list[i])) {
            if (rule != nullptr) {
                *rule = list[i];
            }
            return true;
        }
    }
    return false;
}

BanList::AddResult BanList::add(const String& value) const {
    const String lower = value.toLower();
    Strings lines = rules();
    for (int i = 0; i < lines.count(); ++i) {
        if (lines[i] == lower) {
            return AddResult::ALREADY_LISTED;
        }
    }
    lines.append(lower);
    return qk::core::File::write(m_path, lines.join(String(u"\n")).toBinary()) ? AddResult::ADDED
                                                                               : AddResult::WRITE_FAILED;
}

String BanList::text() const {
    return qk::core::File::read(m_path).toString();
}

bool BanList::saveText(const String& text) const {
    return qk::core::File::write(m_path, text.toLower().toBinary());
}

String BanList::ipRange(const String& ip) {
    const String a = ip.substringBefore(u'.');
    const String b = ip.substringAfter(u'.').substringBefore(u'.');
    return a + u"." + b + u".*.*";
}
