#pragma once

#include <QString>

#include "core/String.h"

// Text between the base library and Qt, unit for unit (both are UTF-16).
QString toQString(const qk::core::String& text);
// Stops at the first NUL unit, as the library's texts are zero-terminated.
qk::core::String fromQString(const QString& text);
