#pragma once

// The forms and sheets name the Windows fonts "微软雅黑" and "宋体"; on Linux
// they are mapped to the installed CJK fonts. Call once after the application
// object exists and before the first widget.
class FontSubstitutions {
public:
    static void install();
};
