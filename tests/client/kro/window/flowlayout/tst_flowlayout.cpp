// FlowLayout: where each item goes for a given width (fits, wraps, an over-wide
// item alone on the first row, margins), the spacing it takes from the style when
// its own is below 0, its height for a width and its minimum size.
#include <QtTest>

#include <QProxyStyle>
#include <QWidget>

#include <memory>
#include <vector>

#include "FlowLayout.h"

using Sizes = QVector<QSize>;
using Points = QVector<QPoint>;

namespace {

// A style with chosen layout spacings (-1: none) and push-button spacings.
class SpacingStyle : public QProxyStyle {
public:
    SpacingStyle(int layoutH, int layoutV, int buttonH, int buttonV)
        : QProxyStyle(QStringLiteral("Fusion")),
          layoutH_(layoutH),
          layoutV_(layoutV),
          buttonH_(buttonH),
          buttonV_(buttonV)
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_LayoutHorizontalSpacing)
            return layoutH_;
        if (metric == PM_LayoutVerticalSpacing)
            return layoutV_;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int layoutSpacing(QSizePolicy::ControlType, QSizePolicy::ControlType, Qt::Orientation orientation,
                      const QStyleOption*, const QWidget*) const override
    {
        return orientation == Qt::Horizontal ? buttonH_ : buttonV_;
    }

private:
    int layoutH_, layoutV_, buttonH_, buttonV_;
};

struct Laid {
    std::unique_ptr<QWidget> host;
    FlowLayout* layout = nullptr;
    std::vector<QWidget*> items;
};

Laid Lay(const Sizes& sizes, int margin, int hSpacing, int vSpacing, QStyle* style = nullptr)
{
    Laid laid;
    laid.host = std::make_unique<QWidget>();
    if (style)
        laid.host->setStyle(style);
    laid.layout = new FlowLayout(laid.host.get(), margin, hSpacing, vSpacing);
    for (const QSize& size : sizes) {
        auto* item = new QWidget(laid.host.get());
        item->setFixedSize(size);
        if (style)
            item->setStyle(style);
        laid.layout->addWidget(item);
        laid.items.push_back(item);
    }
    return laid;
}

}  // namespace

class TestFlowLayout : public QObject {
    Q_OBJECT
private slots:
    void arrangement_data();
    void arrangement();
    void spacingFromTheStyle_data();
    void spacingFromTheStyle();
    void sizesAndOwnership();
};

void TestFlowLayout::arrangement_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("margin");
    QTest::addColumn<Sizes>("sizes");
    QTest::addColumn<Points>("positions");
    QTest::addColumn<int>("height");

    const QSize pic(135, 135);
    // Two pictures of the homework list in one row, spacing 10, vertical spacing 5.
    QTest::newRow("fits") << 300 << 0 << Sizes{pic, pic} << Points{{0, 0}, {145, 0}} << 135;
    QTest::newRow("fits to the last pixel") << 280 << 0 << Sizes{pic, pic} << Points{{0, 0}, {145, 0}} << 135;
    QTest::newRow("one pixel short wraps") << 279 << 0 << Sizes{pic, pic} << Points{{0, 0}, {0, 140}} << 275;
    QTest::newRow("three wrap to two rows")
        << 300 << 0 << Sizes{pic, pic, pic} << Points{{0, 0}, {145, 0}, {0, 140}} << 275;
    QTest::newRow("row height is its tallest item") << 300 << 0 << Sizes{{100, 40}, {100, 90}, {100, 20}, {50, 10}}
                                                    << Points{{0, 0}, {110, 0}, {0, 95}, {110, 95}} << 115;
    QTest::newRow("wider than the rest of the row")
        << 300 << 0 << Sizes{{100, 50}, {250, 50}} << Points{{0, 0}, {0, 55}} << 105;
    QTest::newRow("over-wide alone stays on the first row")
        << 300 << 0 << Sizes{{400, 60}, {50, 50}} << Points{{0, 0}, {0, 65}} << 115;
    QTest::newRow("margins inset every row") << 290 << 7 << Sizes{pic, pic} << Points{{7, 7}, {7, 147}} << 289;
    QTest::newRow("empty") << 300 << 4 << Sizes{} << Points{} << 8;
}

void TestFlowLayout::arrangement()
{
    QFETCH(int, width);
    QFETCH(int, margin);
    QFETCH(Sizes, sizes);
    QFETCH(Points, positions);
    QFETCH(int, height);

    Laid laid = Lay(sizes, margin, 10, 5);
    QVERIFY(laid.layout->hasHeightForWidth());
    QCOMPARE(laid.layout->heightForWidth(width), height);
    laid.layout->setGeometry(QRect(0, 0, width, height));
    for (size_t i = 0; i < laid.items.size(); ++i) {
        QCOMPARE(laid.items[i]->pos(), positions.at(int(i)));
        QCOMPARE(laid.items[i]->size(), sizes.at(int(i)));  // every item at its preferred size
    }
}

void TestFlowLayout::spacingFromTheStyle_data()
{
    QTest::addColumn<int>("layoutH");
    QTest::addColumn<int>("layoutV");
    QTest::addColumn<int>("ownH");
    QTest::addColumn<int>("ownV");
    QTest::addColumn<int>("expectH");
    QTest::addColumn<int>("expectV");

    // The push-button spacings of the style are 4 across and 6 down.
    QTest::newRow("own spacing wins") << 17 << 23 << 10 << 5 << 10 << 5;
    QTest::newRow("style's layout spacing") << 17 << 23 << -1 << -1 << 17 << 23;
    QTest::newRow("no layout spacing: push-button spacing") << -1 << -1 << -1 << -1 << 4 << 6;
    QTest::newRow("zero is a spacing, not a default") << 17 << 23 << 0 << 0 << 0 << 0;
}

void TestFlowLayout::spacingFromTheStyle()
{
    QFETCH(int, layoutH);
    QFETCH(int, layoutV);
    QFETCH(int, ownH);
    QFETCH(int, ownV);
    QFETCH(int, expectH);
    QFETCH(int, expectV);

    SpacingStyle style(layoutH, layoutV, 4, 6);
    // Three 100 x 50 items in 220 px: two share the first row, the third wraps.
    Laid laid = Lay(Sizes{{100, 50}, {100, 50}, {100, 50}}, 0, ownH, ownV, &style);
    laid.layout->setGeometry(QRect(0, 0, 220, 200));
    QCOMPARE(laid.items[1]->pos(), QPoint(100 + expectH, 0));
    QCOMPARE(laid.items[2]->pos(), QPoint(0, 50 + expectV));
    QCOMPARE(laid.layout->heightForWidth(220), 100 + expectV);
}

void TestFlowLayout::sizesAndOwnership()
{
    Laid laid = Lay(Sizes{{135, 135}, {200, 20}, {30, 160}}, 6, 10, 5);
    laid.items[0]->setMinimumSize(135, 135);
    QCOMPARE(laid.layout->minimumSize(), QSize(200 + 12, 160 + 12));
    QCOMPARE(laid.layout->sizeHint(), laid.layout->minimumSize());
    QCOMPARE(laid.layout->expandingDirections(), Qt::Orientations());

    // A host laid out by it takes the height its width needs.
    laid.host->resize(230, 10);
    laid.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(laid.host.get()));
    QCOMPARE(laid.items[1]->pos(), QPoint(6, 6 + 135 + 5));

    // Items taken out are the caller's; the rest go with the layout.
    QLayoutItem* taken = laid.layout->takeAt(0);
    QVERIFY(taken);
    QCOMPARE(laid.layout->count(), 2);
    QVERIFY(!laid.layout->takeAt(5));
    delete taken;
    QPointer<QWidget> stillThere = laid.items[1];
    delete laid.layout;
    QVERIFY(stillThere);  // deleting the layout deletes its items, never their widgets
}

QTEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
