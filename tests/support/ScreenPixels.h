#pragma once

// What a student sees: the pixels the X server shows in a widget's place on the
// screen (the root window's image there, whichever windows make it up), beside
// what the widget's window drew there itself. A window whose updates never reach
// the screen draws right and shows stale pixels; only the first of the two tells.

#include <QImage>
#include <QList>

class QWidget;

namespace testsupport {

// Handles the events that have come and then the posted ones, the widgets'
// update requests among them, so that what the widgets drew has been handed to
// the X server; it ends with no event of a timer or the X server handled after
// the last paint.
void FlushPaints();

// The screen's pixels in the widget's rectangle now (after FlushPaints), in RGB32.
QImage ScreenImage(const QWidget& widget);

// What the widget's window draws at the widget's rectangle (the window's own
// picture of that part, painted afresh), in RGB32.
QImage DrawnImage(const QWidget& widget);

// The pixels of two pictures that differ by more than tolerance in any colour
// channel; pictures of different sizes differ in all their pixels.
int DifferingPixels(const QImage& a, const QImage& b, int tolerance = 24);

// The pixels the screen shows in the widget's place other than its window drew
// there: 0 once the window's last paint has reached the screen.
int StalePixels(const QWidget& widget);

// Waits, within the tests' one limit, until the screen shows in the widget's
// place what its window drew there, and returns the stale pixels of the last
// look (0 when it does). The X server copies a translucent window's new pixels
// to the screen a moment after they reached it, and an X expose (a dialog gone
// from above) comes a moment after the change; a window whose updates never
// reach the screen stays stale. A widget that repaints itself on a timer (a
// badge whose dots grow every second) is named in ticking and left out of both
// pictures: on a loaded machine each look takes longer than its tick, so every
// look would come right after a new paint and find the previous one on screen.
// When the wait ends stale it saves the last look's pictures,
// stale-<test function>-<row>-<widget>-{screen,window,difference}.png, in the
// folder $CLASSVUE_TEST_PICTURES names (else screenshots/ in the current
// folder), and logs the differing pixels' box and the widgets beneath them.
int WaitForScreenToShow(const QWidget& widget, const QList<const QWidget*>& ticking = {});

}  // namespace testsupport
