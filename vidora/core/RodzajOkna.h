#pragma once
// Window flags of the viewer's dialogs by their kind. Without
// Qt::CustomizeWindowHint a window manager is told to give every button.

#include <Qt>

// A fixed dialog: a title and a close button, no minimise or maximise, no resizing.
inline constexpr Qt::WindowFlags oknoStale = Qt::Dialog | Qt::CustomizeWindowHint |
                                             Qt::MSWindowsFixedSizeDialogHint |
                                             Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
