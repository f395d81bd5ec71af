#pragma once

// Checks a built form against the table of its widgets: each object name
// found once, of its class, under its parent, at its place.

#include <initializer_list>

#include <QRect>

class QWidget;

namespace qk::test {

struct FormWidget {
    const char* name;
    const char* className;
    // The parent's object name.
    const char* parent;
    // A null rectangle skips the place (pages that a tab widget lays out).
    QRect geometry;
};

void expectForm(QWidget* root, std::initializer_list<FormWidget> widgets);

} // namespace qk::test
