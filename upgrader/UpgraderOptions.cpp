#include "upgrader/UpgraderOptions.h"

#include <algorithm>

#include "webtask/util/UpgraderCommand.h"

namespace qk::upgrader {

using core::Array;
using core::String;
using webtask::UpgraderCommand;

bool UpgraderOptions::_fail(const String& error) {
    m_error = error;
    return false;
}

bool UpgraderOptions::_count(const String& name, const String& value, int* out) {
    // Checked before the conversion, so a sign, a space or a decimal point is refused rather than
    // partly read.
    for (int i = 0; i < value.length(); ++i) {
        if (value[i] < u'0' || value[i] > u'9') {
            return _fail(u"参数不是正整数：" + name);
        }
    }
    const long long number = value.toLong();
    // An empty value passes the digit loop and is caught here, together with zero. Larger numbers
    // are capped, not refused: 2000000 gives 1000000.
    if (value.isEmpty() || number < 1) {
        return _fail(u"参数不是正整数：" + name);
    }
    *out = static_cast<int>(std::min<long long>(number, 1000000));
    return true;
}

String* UpgraderOptions::_textOption(const String& name) {
    struct Option {
        const char16_t* name;
        String UpgraderOptions::*member;
    };
    static const Option OPTIONS[] = {
        {UpgraderCommand::ACTION, &UpgraderOptions::action},
        {UpgraderCommand::COLOR, &UpgraderOptions::color},
        {UpgraderCommand::CAPTION, &UpgraderOptions::caption},
        {UpgraderCommand::URL, &UpgraderOptions::url},
        {UpgraderCommand::DIR, &UpgraderOptions::dir},
        {UpgraderCommand::COMPARE, &UpgraderOptions::compare},
        {UpgraderCommand::RUN, &UpgraderOptions::run},
        {UpgraderCommand::LIST_FILE, &UpgraderOptions::listFile},
    };
    for (const Option& option : OPTIONS) {
        if (name == option.name) {
            return &(this->*option.member);
        }
    }
    return nullptr;
}

bool UpgraderOptions::parse(const Array<String>& arguments) {
    m_error.clear();
    for (const String& argument : arguments) {
        const int equals = argument.indexOf(u'=');
        if (argument.length() < 2 || argument[0] != u'-' || equals < 0) {
            return _fail(u"无法识别的参数：" + argument);
        }
        const String name = argument.substring(1, equals - 1);
        const String value = argument.substring(equals + 1, argument.length());
        if (String* text = _textOption(name)) {
            *text = value;
        } else if (name == UpgraderCommand::THREAD) {
            if (!_count(name, value, &threads)) {
                return false;
            }
            threads = std::min(threads, MAX_THREADS);
        } else if (name == UpgraderCommand::RETRY) {
            if (!_count(name, value, &tries)) {
                return false;
            }
        } else {
            return _fail(u"无法识别的参数：" + argument);
        }
    }
    if (action == UpgraderCommand::COMPARE_ACTION || action == UpgraderCommand::UPGRADE_ACTION) {
        if (url.isEmpty()) {
            return _fail(String(u"缺少参数：-") + UpgraderCommand::URL);
        }
        return true;
    }
    if (action == UpgraderCommand::DOWNLOAD_ACTION) {
        if (listFile.isEmpty()) {
            return _fail(String(u"缺少参数：-") + UpgraderCommand::LIST_FILE);
        }
        return true;
    }
    return _fail(u"未知的操作：" + action);
}

} // namespace qk::upgrader
