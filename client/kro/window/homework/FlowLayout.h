#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

// A layout that places its items left to right in insertion order, each at its
// preferred size, and starts a new row when the next item would pass the right
// edge (an item too wide for any row stays alone on its row). Its height depends
// on its width. A spacing below 0 means the style's: the parent widget's layout
// spacing (QStyle::PM_LayoutHorizontalSpacing / PM_LayoutVerticalSpacing), or,
// where the style gives none, its spacing between two push buttons. GUI thread.
class FlowLayout : public QLayout {
public:
    // The margin is set as all four contents margins (below 0: the style's).
    explicit FlowLayout(QWidget* parent, int margin = -1, int hSpacing = -1, int vSpacing = -1);
    ~FlowLayout() override;  // deletes the items

    int horizontalSpacing() const;
    int verticalSpacing() const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (or only measures when testOnly); returns the height used.
    int DoLayout(const QRect& rect, bool testOnly) const;
    int SmartSpacing(QStyle::PixelMetric metric) const;

    QList<QLayoutItem*> items_;
    int hSpacing_ = -1;
    int vSpacing_ = -1;
};
