#pragma once

#include <string>

namespace qk::core::platform {

// The text converters of the base library, shaped like the Windows ones the
// byte and text classes were designed around. UTF8 is our own locale-free
// codec; ANSI and OEM are both the user's locale charset (read without
// touching the global locale), converted by iconv unless that charset is
// UTF-8 or the C locale's ASCII, which use the UTF-8 codec.
enum class CodePage { UTF8, ANSI, OEM };

// Decodes bytes into UTF-16 units. The source is read as a NUL-terminated
// string: conversion stops at the first zero byte within srcLength. The units
// and a zero terminator go to dst, which has room for dstCapacity units.
// Returns the count written INCLUDING the terminator (so at least 1), or 0 on
// failure (dst too small, charset unusable). Invalid input becomes U+FFFD; a
// byte-order mark is converted like any other character. Any thread may call.
int multiByteToWideChar(CodePage codePage, const char* src, int srcLength, char16_t* dst, int dstCapacity);

// Encodes UTF-16 units into bytes, with the same conventions. UTF-8 writes no
// byte-order mark and encodes a lone surrogate as U+FFFD; a character the
// locale charset lacks becomes "?". Worst cases: 3 bytes a unit for UTF-8, 4
// for the locale charsets.
int wideCharToMultiByte(CodePage codePage, const char16_t* src, int srcLength, char* dst, int dstCapacity);

// Decodes bytes in the charset of that iconv name ("GB18030"), whatever the
// locale, with the conventions of multiByteToWideChar; 0 also for a charset
// iconv does not know. A UTF-8 name uses our own codec.
int charsetToWideChar(const char* charset, const char* src, int srcLength, char16_t* dst, int dstCapacity);
// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates,
// nothing above U+10FFFF); a zero byte counts as a character.
bool isWellFormedUtf8(const char* src, int srcLength);
// Tests only: makes ANSI and OEM use this charset (an iconv name such as
// "GBK"); nullptr goes back to the locale's. Not to be called while other
// threads convert.
void setLegacyCharset(const char* charset);

// The charset ANSI and OEM currently use, as iconv names it.
std::string legacyCharset();

} // namespace qk::core::platform
