#pragma once

// How long a test waits for an event before it calls the wait failed. Only a hang
// reaches it: a loaded machine and the sanitizer build take many times longer than
// a quiet one, so the limit is the same in every build and far above what any
// event takes there. Every test source is compiled with this header included first
// (classvue_add_test), so the QTRY_* waits without a limit of their own wait this
// long instead of Qt's 5 s, and the tests' other waits (QSignalSpy::wait, their
// own loops) name testsupport::kWaitLimitMs.
//
// A call on the GUI thread that waits for other threads and could hang for ever
// (libvlc's stop, a player window's end) is held in a testsupport::HangGuard
// (HangGuard.h), which reports a hang within this limit with the stacks.
//
// A test that bounds a time the system fixes (a time-out, a hint that hides) waits
// with this limit too and checks the order of events, not the wall clock.

#include <QtTest/qtestcase.h>
#include <QtTest/qtestsystem.h>

namespace testsupport {

constexpr int kWaitLimitMs = 60000;

}  // namespace testsupport

// Qt's forms, with the limit above. Unlike Qt's, a wait that fails ends at the
// limit, without waiting as long again to report how much it would have needed.
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr)                                                                                              \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&]() { return bool(expr); }, testsupport::kWaitLimitMs);                                \
        QVERIFY(expr);                                                                                                 \
    } while (false)
#define QTRY_VERIFY2(expr, messageExpression)                                                                          \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&]() { return bool(expr); }, testsupport::kWaitLimitMs);                                \
        QVERIFY2(expr, messageExpression);                                                                             \
    } while (false)
#define QTRY_COMPARE(expr, expected)                                                                                   \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&]() { return bool((expr) == (expected)); }, testsupport::kWaitLimitMs);                \
        QCOMPARE((expr), expected);                                                                                    \
    } while (false)
