// The painted widgets, read back through grab(): the round head picture, the
// background, the switch-institution button and the dialogs' shadow effect.
#include <QtTest>

#include <QPainter>
#include <QWidget>

#include "AlphaBlur.h"
#include "CircularHeadIcon.h"
#include "CustomShadowEffect.h"
#include "StudentBackWid.h"
#include "SwitchInstitutionBtn.h"

namespace {

const QColor kIconOrange(243, 151, 0);

bool Near(QRgb pixel, const QColor& colour, int tolerance = 6)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance && qAbs(qGreen(pixel) - colour.green()) <= tolerance &&
           qAbs(qBlue(pixel) - colour.blue()) <= tolerance && qAlpha(pixel) >= 250;
}

QImage Grab(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The first pixel of the switch icon's orange tile, scanning rows top-down.
QPoint IconTopLeft(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Near(image.pixel(x, y), kIconOrange, 10))
                return QPoint(x, y);
    return QPoint(-1, -1);
}

// The bounding box of the dark grey text pixels (the icon is orange and white,
// the background light grey).
QRect TextBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) < 60)
                continue;
            const bool grey = qAbs(qRed(p) - qGreen(p)) < 12 && qAbs(qGreen(p) - qBlue(p)) < 12 && qRed(p) < 200;
            if (grey)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

QPixmap SolidPixmap(const QSize& size, const QColor& colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// A white window holding one solid blue child that can carry the effect.
struct ShadowScene {
    QWidget window;
    QWidget* child = nullptr;
    ShadowScene()
    {
        window.resize(220, 180);
        window.setAutoFillBackground(true);
        QPalette white = window.palette();
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        child = new QWidget(&window);
        child->setGeometry(60, 60, 100, 60);
        child->setAutoFillBackground(true);
        QPalette blue = child->palette();
        blue.setColor(QPalette::Window, Qt::blue);
        child->setPalette(blue);
    }
};

}  // namespace

class TestPaintedWidgets : public QObject {
    Q_OBJECT
private slots:
    void headIcon_drawsNothingBeforeAPictureIsSet();
    void headIcon_fillsTheCircleWhenWidgetHasIconSize();
    void headIcon_largerWidgetShowsOnlyOverlapOfCentredPictureAndCornerCircle();
    void background_stretchesPictureOverWholeWidget();
    void switchButton_pressShiftsTextAndIconAndReleaseRestores_data();
    void switchButton_pressShiftsTextAndIconAndReleaseRestores();
    void shadow_boundingRectGrowsByBlurPlusDistance_data();
    void shadow_boundingRectGrowsByBlurPlusDistance();
    void shadow_zeroDistanceAndBlurDrawsWidgetUnchanged();
    void shadow_drawsSoftShadowAroundWidgetWithinItsBounds();
    void blur_spreadsAlphaAboutTheRadiusAndKeepsItsMass();
};

void TestPaintedWidgets::headIcon_drawsNothingBeforeAPictureIsSet()
{
    CircularHeadIcon icon;
    icon.resize(40, 40);
    QVERIFY(icon.hasScaledContents());
    const QImage image = Grab(&icon);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY(!Near(image.pixel(x, y), Qt::red, 40));
}

void TestPaintedWidgets::headIcon_fillsTheCircleWhenWidgetHasIconSize()
{
    CircularHeadIcon icon;
    icon.resize(40, 40);
    icon.SetHeadPixmap(SolidPixmap(QSize(10, 10), Qt::red), QSize(40, 40));
    const QImage image = Grab(&icon);
    QVERIFY(Near(image.pixel(20, 20), Qt::red));
    QVERIFY(Near(image.pixel(20, 1), Qt::red, 60) || qAlpha(image.pixel(20, 1)) > 0);
    QVERIFY(Near(image.pixel(1, 20), Qt::red, 60) || qAlpha(image.pixel(1, 20)) > 0);
    QVERIFY(Near(image.pixel(20, 38), Qt::red));
    // The corners lie outside the circle.
    QVERIFY(!Near(image.pixel(1, 1), Qt::red, 60));
    QVERIFY(!Near(image.pixel(38, 38), Qt::red, 60));
}

void TestPaintedWidgets::headIcon_largerWidgetShowsOnlyOverlapOfCentredPictureAndCornerCircle()
{
    CircularHeadIcon icon;
    icon.resize(80, 60);
    // The picture lands at (20, 10) sized 40 x 40; the circle stays at (0, 0, 40, 40).
    icon.SetHeadPixmap(SolidPixmap(QSize(40, 40), Qt::red), QSize(40, 40));
    const QImage image = Grab(&icon);
    QVERIFY(Near(image.pixel(30, 25), Qt::red));       // in both
    QVERIFY(!Near(image.pixel(10, 20), Qt::red, 60));  // in the circle only
    QVERIFY(!Near(image.pixel(50, 30), Qt::red, 60));  // in the picture only
    QVERIFY(!Near(image.pixel(40, 30), Qt::red, 60));  // the widget's centre is outside the circle
}

void TestPaintedWidgets::background_stretchesPictureOverWholeWidget()
{
    StudentBackWid background;
    const QImage picture =
        QImage(QStringLiteral(":/Classvue/Resources/slices/stu_background.png")).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!picture.isNull());
    background.resize(picture.width() / 2, picture.height() * 2);
    const QImage image = Grab(&background);
    const QPoint corners[] = {
        {0, 0}, {image.width() - 1, 0}, {0, image.height() - 1}, {image.width() - 1, image.height() - 1}};
    for (const QPoint& corner : corners) {
        const QPoint source(corner.x() * (picture.width() - 1) / (image.width() - 1),
                            corner.y() * (picture.height() - 1) / (image.height() - 1));
        QVERIFY2(Near(image.pixel(corner), QColor(picture.pixel(source)), 8),
                 qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
    }
}

void TestPaintedWidgets::switchButton_pressShiftsTextAndIconAndReleaseRestores_data()
{
    QTest::addColumn<bool>("releaseInside");
    QTest::newRow("click completes") << true;
    QTest::newRow("released outside, no click") << false;
}

void TestPaintedWidgets::switchButton_pressShiftsTextAndIconAndReleaseRestores()
{
    QFETCH(bool, releaseInside);
    QWidget window;
    window.resize(200, 80);
    auto* button = new SwitchInstitutionBtn(&window);
    button->setGeometry(10, 10, 90, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(button, &QPushButton::clicked);

    const QImage idle = Grab(button);
    QCOMPARE(IconTopLeft(idle), QPoint(55, 5));
    const QRect idleText = TextBox(idle);
    QVERIFY(!idleText.isEmpty());
    QVERIFY(idleText.right() < 55);

    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    const QImage pressed = Grab(button);
    QCOMPARE(IconTopLeft(pressed), QPoint(60, 8));
    QCOMPARE(TextBox(pressed), idleText.translated(5, 3));

    if (releaseInside)
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    else
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));  // dragged off
    const QImage released = Grab(button);
    QCOMPARE(IconTopLeft(released), QPoint(55, 5));
    QCOMPARE(TextBox(released), idleText);
    QCOMPARE(clicked.count(), releaseInside ? 1 : 0);
}

void TestPaintedWidgets::shadow_boundingRectGrowsByBlurPlusDistance_data()
{
    QTest::addColumn<double>("blur");
    QTest::addColumn<double>("distance");
    QTest::addColumn<QRectF>("expected");
    const QRectF source(0, 0, 100, 50);
    QTest::newRow("dialog shadow 10 + 3") << 10.0 << 3.0 << QRectF(-13, -13, 126, 76);
    QTest::newRow("defaults 10 + 4") << 10.0 << 4.0 << QRectF(-14, -14, 128, 78);
    QTest::newRow("no shadow") << 0.0 << 0.0 << source;
    QTest::newRow("negative never shrinks") << -5.0 << 0.0 << source;
}

void TestPaintedWidgets::shadow_boundingRectGrowsByBlurPlusDistance()
{
    QFETCH(double, blur);
    QFETCH(double, distance);
    QFETCH(QRectF, expected);
    CustomShadowEffect fresh;
    QCOMPARE(fresh.distance(), 4.0);
    QCOMPARE(fresh.blurRadius(), 10.0);
    QCOMPARE(fresh.color(), QColor(0, 0, 0, 56));

    CustomShadowEffect effect;
    effect.setBlurRadius(blur);
    effect.setDistance(distance);
    QCOMPARE(effect.boundingRectFor(QRectF(0, 0, 100, 50)), expected);

    // Installed on a widget, a change of the values reaches the bounding rectangle at once.
    QWidget widget;
    widget.resize(100, 50);
    auto* installed = new CustomShadowEffect;
    widget.setGraphicsEffect(installed);
    installed->setBlurRadius(blur);
    installed->setDistance(distance);
    QCOMPARE(installed->boundingRect(), expected);
}

void TestPaintedWidgets::shadow_zeroDistanceAndBlurDrawsWidgetUnchanged()
{
    ShadowScene plain;
    const QImage expected = Grab(&plain.window);

    ShadowScene scene;
    auto* effect = new CustomShadowEffect;
    effect->setDistance(0);
    effect->setBlurRadius(0);
    effect->setColor(QColor(0, 0, 0, 80));
    scene.child->setGraphicsEffect(effect);
    QCOMPARE(Grab(&scene.window), expected);
}

void TestPaintedWidgets::shadow_drawsSoftShadowAroundWidgetWithinItsBounds()
{
    ShadowScene scene;
    auto* effect = new CustomShadowEffect;
    effect->setBlurRadius(10);
    effect->setDistance(3);
    effect->setColor(QColor(0, 0, 0, 80));
    scene.child->setGraphicsEffect(effect);
    const QImage image = Grab(&scene.window);

    // The widget itself is drawn on top, unchanged.
    QVERIFY(Near(image.pixel(110, 90), Qt::blue));
    QVERIFY(Near(image.pixel(60, 60), Qt::blue));
    QVERIFY(Near(image.pixel(159, 119), Qt::blue));

    // Next to every edge the white window is darkened, more so near the widget.
    auto darkness = [&](int x, int y) { return 255 - qRed(image.pixel(x, y)); };
    const QPoint nearEdge[] = {{162, 90}, {57, 90}, {110, 122}, {110, 57}};
    for (const QPoint& p : nearEdge) {
        QVERIFY2(darkness(p.x(), p.y()) > 8, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        QVERIFY(qBlue(image.pixel(p)) == qRed(image.pixel(p)));  // grey, the shadow colour
    }
    QVERIFY(darkness(162, 90) > darkness(168, 90));
    // Nothing is drawn beyond the bounding rectangle (13 pixels on every side).
    for (int x = 0; x < image.width(); ++x) {
        QCOMPARE(image.pixel(x, 30), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(x, 150), qRgb(255, 255, 255));
    }
    for (int y = 0; y < image.height(); ++y) {
        QCOMPARE(image.pixel(30, y), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(190, y), qRgb(255, 255, 255));
    }
}

void TestPaintedWidgets::blur_spreadsAlphaAboutTheRadiusAndKeepsItsMass()
{
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(QRect(30, 30, 20, 20), QColor(255, 0, 0, 255));
    auto mass = [](const QImage& img) {
        qint64 sum = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                sum += qAlpha(img.pixel(x, y));
        return sum;
    };
    const qint64 before = mass(image);

    BlurAlphaChannel(image, 9.0);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    QVERIFY(qAbs(mass(image) - before) < before / 50);
    QVERIFY(qAlpha(image.pixel(40, 40)) > 200);  // the middle stays nearly opaque
    QVERIFY(qAlpha(image.pixel(28, 40)) > 0);    // spread just outside
    QVERIFY(qAlpha(image.pixel(25, 40)) > qAlpha(image.pixel(22, 40)));
    QCOMPARE(qAlpha(image.pixel(19, 40)), 0);  // nothing beyond the radius
    QCOMPARE(qRed(image.pixel(40, 40)), 0);    // only alpha is kept
}

QTEST_MAIN(TestPaintedWidgets)
#include "tst_paintedwidgets.moc"
