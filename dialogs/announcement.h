// Words for assistive technology alone: what a screen reader is to say now,
// while its point of focus stays on the control that has the keyboard.
#pragma once

#include <QString>

class QWidget;

// Speaks `text` through the screen reader, if one listens, on behalf of
// `window`; nothing on the screen changes and no control takes the focus.
void AnnounceToAssistiveTechnology(QWidget& window, const QString& text);
