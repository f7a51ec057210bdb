#pragma once
// A window's tab order over whole frames. Qt's own setTabOrder moves single widgets: given a frame
// it moves the frame and leaves the frame's controls behind, and it ignores a frame that takes no
// focus itself. Here every entry takes part as a whole: the tab stops inside it stay together, in
// their own order, between the stops of the entries before and after it.

#include <vector>

class QWidget;

// Orders the tab stops of the given controls and frames (all in one form) as listed. A stop is a
// widget that Tab can reach (tab focus, no focus proxy); hidden and disabled stops are ordered too,
// so that they are in their place once shown or enabled. A frame that would take the focus itself
// while holding stops no longer does: Tab enters it and never rests on the bare frame. Tab and
// Shift+Tab on the stops move by the form's own walk (TForm::SelectNext), the one that keyboard
// navigation takes as well, so a date edit is left with one Tab instead of being walked section by
// section; a grid or editor that uses Tab for itself keeps it. Calling it again with another order
// (a frame swapped in) rearranges the same way.
void SetTabOrder(const std::vector<QWidget*>& controls);

// The stops of one control or frame in their present order.
std::vector<QWidget*> TabStopsOf(QWidget* control);
