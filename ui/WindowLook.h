// How the window looks: font, widget style, colours, icon, size and place.
#pragma once

class QFont;
class QWidget;

/// The style and font of the whole application: called once, by main, before
/// any window exists.
void ApplyApplicationLook();
/// Font, style sheet and icon for the window and everything in it.
void ApplyWindowLook(QWidget* window);
/// The font of the window's labels (proportional, as the layout was drawn).
QFont LabelFont();
/// The window's size (786 x 556 with its frame, at 96 dpi, and menuHeight
/// more for its menu bar) and screen position.
void PlaceWindow(QWidget* window, int menuHeight);
